// The module's one notification procedure: before a render it starts every
// cluster helper of the scene, after a render it ends them, and after a scene
// file was opened it puts the render effect back when the first helper that
// is switched on asks for it. Registered while the module is loaded.
#pragma once

struct NotifyInfo;

void FlareNotifyProc(void *param, NotifyInfo *info);
