#pragma once
// One class of every register, routing, arithmetic, memory and jump block: the families the
// allocation and command-line tests step beside the gates and flip-flops.
inline constexpr const char* kFurtherLogicClasses[] = {
    "TBTREG2_T",      "TBTREG4_T",  "TBTREG8_T", "TBTREG16_T", "TBTREG2",       "TBTREG4",
    "TBTREG8",        "TBTREG16",   "TBTSREG",   "TBTSREG8",   "TBTSREG16",     "TBTSREGL",
    "TBTSREGL8",      "TBTSREGL16", "TBTMUX2",   "TBTMUX4",    "TBTMUX8",       "TBTMUX16",
    "TBTDMUX2",       "TBTDMUX4",   "TBTDMUX8",  "TBTDMUX16",  "TBTBustreiber", "TBTAdressdekoder",
    "TBTADD2",        "TBTADD4",    "TBTADD8",   "TBTVGL4",    "TBTVGL8",       "TBTBCDDekoder",
    "TBTSeg7Decoder", "TBTROM",     "TBTRAM",    "TBTJump",    "TBTJumpTarget", "TBTTestpunkt",
    "TBTStop"};
