#pragma once
// The HTML manual's page export of a window (its screenshot and control help, the
// "SCREENSHOTS" entry), started by the developer action of a caption bar. The help-page
// exporter installs it; until it does there is nothing to export to.
class YControl;

using YManualPageExport = void (*)(YControl* window);

// Installs the export (null removes it) and gives the one it replaces.
YManualPageExport SetManualPageExport(YManualPageExport exporter);
YManualPageExport GetManualPageExport();
