#pragma once

#include <QStringList>

class OrvikMobileGP;

// The whole client as the program runs it: every library's managers and
// screens on the application object, then the platform's start-up
// notifications. The program and the end-to-end runs share it, so they
// cannot drift apart.
class ClientAssembly {
public:
    ClientAssembly() = delete;

    // The libraries above the shell, in the order their managers rely on.
    static void install(OrvikMobileGP& application);
    // install(), then the start-up with the launch arguments (only the first
    // is read: a launch URI).
    static void start(OrvikMobileGP& application, const QStringList& arguments = {});
};
