// A library exporting only the second names of two entry points that have an alternative.
extern "C" {
int GetNumFtUsbDevice() { return 2; }
int SetFtDistanceSensorMode() { return 0; }
int InitFtLib() { return 0; }
}
