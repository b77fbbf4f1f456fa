#pragma once

#include <string>
#include <vector>

namespace sv {

// A program of the Windows subsystem has no console of its own: one started from a console
// writes its standard output and error there, so that --help, --check and the reasons of
// failures can be read. Nothing for a program whose output goes elsewhere already.
void WriteToParentConsole();

// The program's arguments after its name, as UTF-8.
std::vector<std::string> ProgramArguments();

}  // namespace sv
