// A module for the module-loading tests.
extern "C" int VexTestModuleAnswer() { return 42; }
