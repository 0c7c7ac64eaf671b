#include "blocks/system/SystemClasses.h"

#include "blocks/system/BT_Audio_Trigger.h"
#include "blocks/system/BT_EXE.h"
#include "blocks/system/BT_Sound.h"

std::span<const TBlockClass* const> SystemBlockTable() {
  static const TBlockClass* const rows[] = {&TBTSound::Row, &TBtSendMessage::Row, &TBTAudioTrigger::Row,
                                            &TBTEXE::Row, &TBTEXEPARAM::Row};
  return rows;
}

void RegisterSystemClasses(TCircuitClassRegistry& registry) { registry.Register(SystemBlockTable()); }
