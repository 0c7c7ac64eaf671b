#pragma once
// The switch pictures the program ships: eleven kinds of switch in five colours, each in an off
// and an on state, drawn by the program itself. A picture is named by its number: colour base
// (12100 black/white, 12200 green, 12300 yellow, 12400 red, 12500 blue) + 2 x type + state.
#include "panel/framework/Bitmap.h"

// Width and height of the pictures of a switch type in a state; 0 x 0 for an unknown type.
TSize SwitchPictureSize(int type, bool on);
// The picture of that number (made once, then copied); empty for a number without picture.
TBitmap SwitchPicture(int number);
