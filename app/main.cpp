#include "foundation/runtime/Cache.h"
#include "foundation/ui/FileChoice.h"
#include "library/preview/PreviewBuilder.h"
#include "library/ui/preview/FilePreview.h"
#include "model/board/Startup.h"
#include "modifiers/common/ModifiersStartup.h"
#include "shell/mainwindow/MainForm.h"
#include "shell/startup/DesignerMain.h"
#include "text/client/Runeloomerator.h"

int main(int argc, char** argv)
{
    DesignerServices services;
    services.loadStandardServices = [] {
        initCaches();
        // The standard bits and the surfaces generated from curves, before
        // the first project is read.
        initModel();
        // Centreline outlines get V-carve paths; vector groups, envelopes and
        // pattern trajectories are read, written, rendered and updated.
        initModifiers();
        // Text patterns stored without outlines get them from the font helper.
        Runeloomerator::installGlyphGenerator();
    };
    // A helper left by an earlier run is stopped at start, ours at exit.
    services.stopFontHelper = [] { Runeloomerator::kill(); };
    // The file dialog's previews: the builder answers from its cache and,
    // when the settings allow, keeps it current in the background.
    services.startPreviewBuilder = [] {
        MainForm::setPreviewBuilderRunning(library::PreviewBuilder::isThreadRunning());
        FileChooser::previewPane() = [](QFileDialog* dialog) { FilePreview::attach(dialog); };
    };
    services.stopPreviewBuilder = [] { library::PreviewBuilder::cleanup(); };
    return designerMain(argc, argv, services);
}
