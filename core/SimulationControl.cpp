/*
 * Keeps one process-wide control and forwards requests to it, dropping them when none is
 * installed.
 */
#include "core/SimulationControl.h"

namespace {
SimulationControl* g_control = nullptr;
}

SimulationControl* CurrentSimulationControl() { return g_control; }

// Ownership stays with the caller, who can reinstall the returned control afterwards.
SimulationControl* SetSimulationControl(SimulationControl* control) {
  SimulationControl* old = g_control;
  g_control = control;
  return old;
}

void RequestSimulationStop() {
  if (g_control) g_control->RequestStop();
}

void RequestSimulationEnd() {
  if (g_control) g_control->RequestEnd();
}

void ReportSimulationWarning(const std::string& text) {
  if (g_control) g_control->ReportWarning(text);
}
