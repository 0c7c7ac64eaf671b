#pragma once
// The step-rate display of a running simulation.
#include <string>

// Steps counted in one second as shown in the status label: "n Hz" below 10,000 steps, else the
// thousands with one decimal (rounded half up) and the locale's decimal separator + " kHz".
std::string StepRateText(int steps);
std::string StepRateText(int steps, char decimalSeparator);
