#pragma once
// The operating and panel elements of this library, registered by name for project streams:
// the switch, the panel LEDs and the light bar.
void RegisterControlElementClasses();
