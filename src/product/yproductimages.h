#pragma once
// The editor's images: registered with the global state's named images once per process,
// before the first editor is built, so that the controls of the descriptor find them by id.

// On its first call in the process files every embedded image under its id
// (YGlobals::AddEmbeddedImage); later calls do nothing. The mark is set before the first image
// is filed, so an image system that refuses one is not asked again. Runs on the user-interface
// thread only.
void RegisterProductImages();
