#pragma once
// The "yenvelope" preset buttons of the envelope graph's menu and the envelope editors: the
// GUI asks for them through a hook, since it cannot include the preset library.

// Installs the maker of those buttons; until then the envelope controls show none.
void InstallEnvelopePresetButtons();
