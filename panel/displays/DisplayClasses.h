#pragma once
// The display elements of this library, registered by name for project streams: the plastic
// lamp and the seven-segment digit.
void RegisterDisplayElementClasses();
