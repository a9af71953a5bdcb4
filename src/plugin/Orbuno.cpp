// The library's main unit: its one export.
#include "plugin/u_qip_plugin.h"

#ifdef _WIN32
#define ORBUNO_EXPORT extern "C" __declspec(dllexport)
#else
#define ORBUNO_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Creates the plug-in object and hands the host its only reference. Any
// object the host's variable held before is released.
ORBUNO_EXPORT void ORBUNO_STDCALL CreateInfiumPLUGIN(orbuno::IPluginHandler** result,
                                                   orbuno::IQIPPluginService* service) {
  if (!result) return;
  if (service) service->AddRef();  // held for the duration of the call
  orbuno::IPluginHandler* plugin = new orbuno::TQipPlugin(service);
  plugin->AddRef();
  orbuno::IPluginHandler* previous = *result;
  *result = plugin;
  if (previous) previous->Release();
  if (service) service->Release();
}
