// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object: start-up and end of the program. The program has one, theApp.

#include <memory>

#include "usb/UsbBackend.h"

namespace kx470 {

class CKX470App {
public:
    CKX470App();
    ~CKX470App();
    CKX470App(const CKX470App&) = delete;
    CKX470App& operator=(const CKX470App&) = delete;

    // The bus the window reaches the logger through: libusb unless another backend is set
    // before InitInstance (the demo's simulated logger).
    void SetBackend(std::shared_ptr<IUsbBackend> backend);

    // Builds the main window as a local, runs it modally and returns false once it is closed,
    // with the window and its logger link already destroyed: the program then ends without a
    // message loop of its own. Needs a QApplication.
    bool InitInstance();

    // The entry point's work: sets up Qt, runs InitInstance and gives the exit code.
    int Run(int& argc, char** argv);

private:
    std::shared_ptr<IUsbBackend> m_backend;
};

extern CKX470App theApp;

}  // namespace kx470
