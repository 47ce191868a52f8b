// SPDX-License-Identifier: GPL-3.0-or-later
// The native window under wine: its controls where the Linux window's dialog units put them,
// and its commands through the same download code, with the Save As question answered by the
// test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <windows.h>

#include "download/StatusTexts.h"
#include "logfile/CsvWriter.h"
#include "logfile/WindowsFiles.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"
#include "tests/support/ScratchDir.h"
#include "winapp/kx470dlg.h"
#include "winapp/resource.h"

namespace kx470::win {
namespace {

namespace fs = std::filesystem;

// A rectangle in dialog units: x, y, width, height.
struct Units {
    int id;
    int x, y, width, height;
};

// The Linux window's layouts (app/kx470dlg.cpp and app/aboutdlg.cpp).
constexpr Units kMainWindow[] = {
    {IDOK, 96, 85, 50, 14},        {IDCANCEL, 150, 85, 50, 14},  {IDC_DOWNLOAD, 68, 38, 153, 14},
    {IDC_STATUS, 33, 15, 233, 14}, {IDC_RESET, 68, 57, 153, 14},
};
constexpr SIZE kMainWindowSize{305, 106};
constexpr Units kAboutBox[] = {
    {IDC_VERSION, 42, 14, 114, 8},
    {IDOK, 113, 41, 50, 14},
};
constexpr SIZE kAboutBoxSize{170, 62};

struct BaseUnits {
    int cx;
    int cy;
};

// As Windows and the Linux window measure the font: the average width of "A".."Z" "a".."z", rounded,
// and the height.
BaseUnits BaseUnitsOf(HWND dialog) {
    const HDC dc = ::GetDC(dialog);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0));
    const HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(dialog, dc);
    return {(size.cx / 26 + 1) / 2, metrics.tmHeight};
}

int Scale(int units, int base, int per) { return ::MulDiv(units, base, per); }

// Windows' dialog manager converts a control's position and its size each on its own (the Linux
// window converts both edges, which can put an edge one pixel away).
RECT Expected(const BaseUnits& base, const Units& u) {
    const int left = Scale(u.x, base.cx, 4);
    const int top = Scale(u.y, base.cy, 8);
    return {left, top, left + Scale(u.width, base.cx, 4), top + Scale(u.height, base.cy, 8)};
}

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

void ExpectLayout(HWND dialog, const Units* controls, std::size_t count, SIZE size) {
    const BaseUnits base = BaseUnitsOf(dialog);
    ASSERT_GT(base.cx, 0);
    ASSERT_GT(base.cy, 0);
    RECT client{};
    ::GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, Scale(size.cx, base.cx, 4));
    EXPECT_EQ(client.bottom, Scale(size.cy, base.cy, 8));
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(controls[i].id);
        const HWND control = ::GetDlgItem(dialog, controls[i].id);
        ASSERT_NE(control, nullptr);
        RECT actual{};
        ::GetWindowRect(control, &actual);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(Text(actual), Text(Expected(base, controls[i])));
    }
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::wstring Wide(const std::string& text) {
    std::wstring wide;
    ToWide(text, wide);
    return wide;
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        m_logger = std::make_shared<VirtualLogger>(VirtualLogger::GenerateRecords(300));
        m_logger->SetTrafficLogging(false);
        m_dlg = std::make_unique<CKX470Dlg>(SimBus::WithLogger(m_logger));
        ASSERT_TRUE(m_dlg->Create(::GetModuleHandleW(nullptr)));
        // The pauses cost the test nothing; the status line still goes through each block.
        m_dlg->m_device.SetSleeper([](std::chrono::milliseconds) {});
    }

    void Click(int id) { ::SendMessageW(m_dlg->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    std::wstring Status() const {
        wchar_t text[256] = {};
        ::GetDlgItemTextW(m_dlg->GetSafeHwnd(), IDC_STATUS, text, 256);
        return text;
    }
    // Save As answers with path, noting what the status line said while it was asked.
    void AnswerSaveAs(std::optional<fs::path> path) {
        m_dlg->SetSaveAsQuestion([this, path](HWND) -> std::optional<std::wstring> {
            m_statusWhenAsked = Status();
            if (!path) return std::nullopt;
            return path->wstring();
        });
    }

    test::ScratchDir m_scratch{"kx470-window"};
    std::shared_ptr<VirtualLogger> m_logger;
    std::unique_ptr<CKX470Dlg> m_dlg;
    std::wstring m_statusWhenAsked;
};

TEST_F(Window, ControlsSitWhereTheDialogUnitsOfTheLinuxWindowPutThem) {
    ExpectLayout(m_dlg->GetSafeHwnd(), kMainWindow, std::size(kMainWindow), kMainWindowSize);
}

TEST_F(Window, TheAboutBoxKeepsTheLinuxLayoutAndNamesTheVersion) {
    const HWND about = ::CreateDialogParamW(
        ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUTBOX), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(about, nullptr);
    ExpectLayout(about, kAboutBox, std::size(kAboutBox), kAboutBoxSize);
    wchar_t version[64] = {};
    ::GetDlgItemTextW(about, IDC_VERSION, version, 64);
    ::DestroyWindow(about);
    // The template's text; the box itself puts the version in when it opens.
    EXPECT_EQ(std::wstring(version), L"KX470, Version");
}

TEST_F(Window, ADownloadSavedThroughSaveAsWritesTheFileAndAllowsTheReset) {
    const fs::path saved = m_scratch.path() / "\xD0\x94\xD0\xBE\xD0\xBC.csv";
    AnswerSaveAs(saved);
    Click(IDC_DOWNLOAD);
    EXPECT_EQ(m_statusWhenAsked, L"Reading records: 300 of 300");
    EXPECT_EQ(Status(), L"300 Records Written");
    EXPECT_TRUE(m_dlg->m_bSaved);

    const fs::path expected = m_scratch.path() / "expected.csv";
    WriteCsvFile(expected.string(), m_logger->Records());
    EXPECT_EQ(ReadAll(saved), ReadAll(expected));

    Click(IDC_RESET);
    EXPECT_EQ(Status(), Wide(kTextResetDone));
    EXPECT_TRUE(m_logger->Records().empty());
}

TEST_F(Window, ResetDataIsRefusedUnlessTheLatestDownloadWasSaved) {
    const struct {
        const char* what;
        std::optional<fs::path> answer;
        std::wstring status;
    } cases[] = {
        {"Save As cancelled", std::nullopt, Wide(kTextFileCreationFailed)},
        {"a folder that does not exist", m_scratch.path() / "missing" / "x.csv", Wide(kTextFileCreationFailed)},
    };
    Click(IDC_RESET);
    EXPECT_EQ(Status(), Wide(kTextNotSaved));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A saved download first: the failed one after it must forbid the reset again.
        AnswerSaveAs(m_scratch.path() / "first.csv");
        Click(IDC_DOWNLOAD);
        ASSERT_TRUE(m_dlg->m_bSaved);
        AnswerSaveAs(c.answer);
        Click(IDC_DOWNLOAD);
        EXPECT_EQ(Status(), c.status);
        EXPECT_FALSE(m_dlg->m_bSaved);
        Click(IDC_RESET);
        EXPECT_EQ(Status(), Wide(kTextNotSaved));
        EXPECT_EQ(m_logger->Records().size(), 300u);
    }
}

TEST_F(Window, AFailedConnectionOffersNothingForSaving) {
    m_dlg = std::make_unique<CKX470Dlg>(SimBus::Create());
    ASSERT_TRUE(m_dlg->Create(::GetModuleHandleW(nullptr)));
    bool asked = false;
    m_dlg->SetSaveAsQuestion([&](HWND) -> std::optional<std::wstring> {
        asked = true;
        return std::nullopt;
    });
    Click(IDC_DOWNLOAD);
    EXPECT_FALSE(asked);
    EXPECT_EQ(Status(), Wide(kTextConnectFailed));
}

}  // namespace
}  // namespace kx470::win
