// The library's main unit: its one export.
#include "plugin/u_qip_plugin.h"

#ifdef _WIN32
#define ORBUNO_EXPORT extern "C" __declspec(dllexport)
#else
#define ORBUNO_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// extern "C" keeps C++ name mangling off the export the host looks up. All of the work is
// CreatePlugin's.
ORBUNO_EXPORT void ORBUNO_STDCALL CreateInfiumPLUGIN(orbuno::IPluginHandler** result,
                                                   orbuno::IQIPPluginService* service) {
  orbuno::CreatePlugin(result, service);
}
