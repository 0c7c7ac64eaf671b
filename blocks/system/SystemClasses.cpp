/*
 * Collects the descriptions of the sound, message, text, date and time, file, recorder, program,
 * mail and library blocks in one table and hands it to the circuit class registry.
 */
#include "blocks/system/SystemClasses.h"

#include "blocks/system/BT_Audio_Trigger.h"
#include "blocks/system/BT_DLL.h"
#include "blocks/system/BT_DateTime.h"
#include "blocks/system/BT_File.h"
#include "blocks/system/BT_Recorders.h"
#include "blocks/system/BT_EXE.h"
#include "blocks/system/BT_Email_Senden.h"
#include "blocks/system/BT_Sound.h"
#include "blocks/system/BT_String.h"

std::span<const TBlockClass* const> SystemBlockTable() {
  // The array is static because the returned span only points at it and must stay valid after the
  // call. It holds addresses, so building it reads no Row. A new block class needs its entry here
  // to be registered by the function below.
  static const TBlockClass* const rows[] = {
      &TBTSound::Row,
      &TBtSendMessage::Row,
      &TBTAudioTrigger::Row,
      &TBTStrParts::Row,
      &TBTStrFormat::Row,
      &TBTStrHold::Row,
      &TBTStrMux::Row,
      &TBTStrBuffer::Row,
      &TBTStrDelete::Row,
      &TBTStrIndex::Row,
      &TBTStrUpper::Row,
      &TBTStrTrim::Row,
      &TBTStrPos::Row,
      &TBTStrLength::Row,
      &TBTStrInsert::Row,
      &TBTStrASCII::Row,
      &TBTStrChr::Row,
      &TBTStrCompare::Row,
      &TBTStrReplace::Row,
      &TBTStrCopy::Row,
      &TBTStrPlus::Row,
      &TBT_Str_Value::Row,
      &TBT_Str_Fest::Row,
      &TBTSysDate::Row,
      &TBTSysTime::Row,
      &TBTTaktgeber::Row,
      &TBTFileReadLine::Row,
      &TBTFileRead::Row,
      &TBTFileWrite::Row,
      &TBTSampler::Row,
      &TBTMesswertRecorder::Row,
      &TBTEXE::Row,
      &TBTEXEPARAM::Row,
      &TBTEmailSenden::Row,
      &TBTDLL::Row,
  };
  return rows;
}

void RegisterSystemClasses(TCircuitClassRegistry& registry) {
  registry.Register(SystemBlockTable());
}
