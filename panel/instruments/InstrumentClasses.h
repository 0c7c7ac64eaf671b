#pragma once
// Registers the element classes of the oscilloscope, the logic analyser and the XY plotter.
void RegisterInstrumentElementClasses();
