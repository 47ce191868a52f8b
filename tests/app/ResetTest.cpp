// SPDX-License-Identifier: GPL-3.0-or-later
// "Reset Data": refused until a download was saved in this run, then sent every time.
#include <gtest/gtest.h>

#include <functional>

#include "tests/app/ModalScript.h"
#include "tests/app/WindowFixture.h"

namespace kx470::test {
namespace {

using ResetTest = WindowFixture;

// Covers both ways of having no saved download: none was made, or the one made was cancelled at
// the Save As question.
TEST_F(ResetTest, IsRefusedUntilADownloadWasSaved) {
    OpenWindow(300);
    ModalScript noDialogs;
    // Right after start, and after a download whose Save-As dialog was cancelled.
    m_dlg->OnReset();
    EXPECT_EQ(Status(), "Data has not been downloade and saved");
    EXPECT_EQ(StatusShown(), "Data has not been downloade and saved");
    EXPECT_TRUE(m_bus->Events().empty()) << "the logger is not touched";

    AnswerSaveAs(std::nullopt);
    m_dlg->OnDownload();
    // The cancelled download has itself sent commands, so the count is taken after it and must not
    // grow with the press.
    const std::size_t packetsBefore = m_logger->CommandPackets().size();
    m_dlg->OnReset();
    EXPECT_EQ(Status(), "Data has not been downloade and saved");
    EXPECT_EQ(m_logger->CommandPackets().size(), packetsBefore);
    EXPECT_EQ(ResetPacketsReceived(), 0U);
    EXPECT_FALSE(m_dlg->m_bSaved);
    EXPECT_TRUE(noDialogs.Unexpected().isEmpty());
}

TEST_F(ResetTest, IsSentAfterASavedDownloadAndAgainOnEveryPress) {
    OpenWindow(300);
    DownloadToNewFile();
    // The press number is also the expected total of reset packets: 1 after the first press, 2
    // after the second. A successful reset therefore leaves the saved flag up.
    for (std::size_t press = 1; press <= 2; ++press) {
        m_dlg->OnReset();
        EXPECT_EQ(Status(), "Data storage has been reset");
        EXPECT_EQ(StatusShown(), "Data storage has been reset");
        EXPECT_EQ(m_logger->CommandPackets().back(), ResetPacket());
        EXPECT_EQ(ResetPacketsReceived(), press);
    }
    EXPECT_EQ(m_bus->EventsOf(BusOp::kSelectConfiguration).size(), 1U) << "the download's connection is used";
    EXPECT_TRUE(m_dlg->m_bSaved);
}

// The file of the first download still exists, but the flag speaks for the latest download, and
// that one was not saved.
TEST_F(ResetTest, IsRefusedAfterALaterDownloadWasCancelled) {
    OpenWindow(300);
    DownloadToNewFile();
    AnswerSaveAs(std::nullopt);
    m_dlg->OnDownload();
    // Makes sure that the second download really ended as cancelled before the refusal is tested.
    ASSERT_EQ(Status(), "File Creation Failed");
    m_dlg->OnReset();
    EXPECT_EQ(Status(), "Data has not been downloade and saved");
    EXPECT_EQ(ResetPacketsReceived(), 0U);
}

// Adds to the fault how many reset packets still reach the logger, which differs although the
// status text is the same.
struct ResetFailure {
    const char* name;
    std::function<void(SimBus&, VirtualLogger&)> inject;
    std::size_t packetsArriving;
};

TEST_F(ResetTest, AFailedResetSaysSo) {
    // A failed write or an unplugged logger stops the packet on its way, so none arrives. Without
    // a reply the packet has arrived, yet the window cannot know that and must report a failure.
    const ResetFailure cases[] = {
        {"packet not written",
         [](SimBus& bus, VirtualLogger&) { bus.InjectWriteFailure(kLogger, FaultTrigger::Always()); }, 0},
        {"no reply", [](SimBus&, VirtualLogger& logger) { logger.InjectNoReply(FaultTrigger::Always()); }, 1},
        {"logger unplugged", [](SimBus& bus, VirtualLogger&) { bus.Unplug(kLogger); }, 0},
    };
    for (const ResetFailure& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWindow(300);
        DownloadToNewFile();
        c.inject(*m_bus, *m_logger);
        m_dlg->OnReset();
        EXPECT_EQ(Status(), "Failed to reset data storage");
        EXPECT_EQ(StatusShown(), "Failed to reset data storage");
        EXPECT_EQ(ResetPacketsReceived(), c.packetsArriving);
        EXPECT_TRUE(m_dlg->m_bSaved) << "a failed reset changes nothing about the saved download";

        // Once the fault is gone, the next press goes through.
        if (!m_bus->IsPlugged(kLogger)) {
            m_bus->Replug(kLogger);
            DownloadToNewFile();  // the connection is gone with the unplug
        }
        m_bus->ClearFaults(kLogger);
        m_logger->ClearFaults();
        // In the first two cases no new download comes before this press: the flag outlived the
        // failed reset, and the connection is still the old one.
        m_dlg->OnReset();
        EXPECT_EQ(Status(), "Data storage has been reset");
    }
}

}  // namespace
}  // namespace kx470::test
