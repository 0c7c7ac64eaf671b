#pragma once
// Hands what the window system knows about the screen and the keyboard to the platform layer
// (systeminfo::ScreenFacts), once, after the application is made.
void ReadScreenFacts();
