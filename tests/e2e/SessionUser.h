#pragma once

#include <string>
#include <vector>

// The Wayland test session (scripts/with-test-services.sh --wayland) runs as its own user, and its
// XWayland server lets in only that user's X clients.

// `command` (program and arguments) wrapped so that it runs as the session's user
// (SV_SESSION_USER, with SV_SESSION_HOME as its home); unchanged outside such a session.
std::vector<std::string> AsSessionUser(const std::vector<std::string>& command);

// A copy of `program` that the session's user may run (the build tree may lie in a directory only
// root can enter, such as /root): in SV_SESSION_HOME; the program itself outside such a session.
std::string RunnableBySessionUser(const std::string& program);

// The Wayland display as an absolute path, for processes that get a runtime directory of their
// own; empty outside a Wayland session.
std::string WaylandSocket();
