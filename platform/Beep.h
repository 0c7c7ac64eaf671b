#pragma once
// The system's warning sound. The widget side installs the real one; without it a beep is silent.
#include <functional>

std::function<void()>& BeepSeam();
void SystemBeep();
