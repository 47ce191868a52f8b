// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File > Open Recent: the last files shown, most recent first, at most kMost, each with the view
// it was left in (the x range, the channels) and its cursors. Kept in the viewer's settings
// ("kx470"/"kx470-view", group "recent"), never beside the file: a file in a folder of
// downloads is not the viewer's to write beside.

#include <QSettings>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "plot/RecordX.h"
#include "render/PlotLayout.h"

namespace kx470::viewer {

// How a file was shown. The x range is kept on its axis and as records, so that it can be
// shown again on another axis; a view of the whole file shows the whole file again, records
// added since included.
struct ViewState {
    plot::XAxis axis = plot::XAxis::Record;
    double x0 = 0.0;
    double x1 = 0.0;
    std::size_t firstRecord = 0;  // the records in view, [first, last)
    std::size_t lastRecord = 0;
    bool wholeFile = true;
    render::ChannelSet shown;
    std::optional<std::size_t> cursorA;
    std::optional<std::size_t> cursorB;
};

struct RecentFile {
    std::string name;  // the bytes the file was read by
    std::optional<ViewState> view;
};

class RecentFiles {
public:
    static constexpr std::size_t kMost = 10;

    // The list as kept, most recent first.
    std::vector<RecentFile> List() const;
    std::optional<RecentFile> Find(const std::string& name) const;
    // The file first, its view as given, the list cut to kMost.
    void Put(const RecentFile& file);
    // The file's view, where it stays in the list (nothing where it is not in it).
    void Update(const RecentFile& file);
    void Forget(const std::string& name);

private:
    void Save(const std::vector<RecentFile>& files) const;
};

}  // namespace kx470::viewer
