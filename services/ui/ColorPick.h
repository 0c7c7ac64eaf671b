#pragma once
// The colour chooser used by every colour choice of the property sheet and the element dialogs.
#include "services/Globals.h"

class QWidget;

// Shows the colour dialog with `colour` preselected and the 16 custom colours of
// "Settings\Colors.dat". Returns the chosen colour and saves the custom colours when the user
// confirms; returns `colour` unchanged and saves nothing when the user cancels.
TColor PickColor(TColor colour, QWidget* parent = nullptr);
