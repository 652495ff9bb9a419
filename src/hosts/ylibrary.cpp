// The shared plug-in library is made of the static libraries linked in whole; this file only
// gives the linker a target of its own.
