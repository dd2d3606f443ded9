// pelmora: the viewer of VXG documents, and its silent print mode ("/p FILE...").
#include "viewer/ViewerApp.h"

int main(int argc, char** argv) { return pel::PelmoraMain(argc, argv); }
