#pragma once
// Registers the element classes of the recorder family.
void RegisterRecorderElementClasses();
