/*
 * Stream handling for programs without front panels: a written block record gets a single False
 * behind it, and reading takes that flag back and refuses a True.
 */
#include "core/ElementHost.h"

#include "core/Iobt.h"

void HeadlessElementHost::BlockRead(TPlatine&, TIOBauteil&, TStream&, TReader& reader, uint8_t) {
  // Library pages carry no element data behind their blocks.
  if (RunState().LoadingLibrary) return;
  if (reader.ReadBoolean())
    throw EReadError("A front-panel element record cannot be read without front panels");
}

void HeadlessElementHost::WriteElement(TPlatine&, TIOBauteil&, TStream&, TWriter& writer) {
  writer.WriteBoolean(false);
}

void HeadlessElementHost::MacroRead(MacroBlock&, TStream&, TReader&, TPlatine&) {
  throw EReadError("A macro's inner circuit cannot be read without front panels");
}

HeadlessElementHost& HeadlessElementHost::Instance() {
  // Built on the first call and shared by later callers.
  static HeadlessElementHost host;
  return host;
}
