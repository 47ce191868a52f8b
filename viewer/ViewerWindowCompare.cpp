// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer window's files laid over the shown one: File > Add File..., several files opened
// at once, their alignment (File > Align Files), the reference (File > Reference File), and the
// values table's groups of what the cursors read in each.

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>

#include <algorithm>

#include "measure/FileSettings.h"
#include "plot/RecordX.h"
#include "render/Overlay.h"
#include "viewer/ChosenRecordsDialog.h"
#include "viewer/FileNames.h"
#include "viewer/PlotWidget.h"
#include "viewer/ValuesTable.h"
#include "viewer/ViewerWindow.h"

namespace kx470::viewer {

// Every path is converted before any file is opened, so one name that LocalFileName cannot
// represent leaves the window as it was. Opening itself is left to the overload taking names.
void ViewerWindow::OpenFiles(const QStringList& paths) {
    std::vector<std::string> names;
    for (const QString& path : paths) {
        const std::optional<std::string> name = LocalFileName(path);
        if (!name) {
            QMessageBox::warning(this, AppTitle(), UnrepresentableNameMessage(path));
            return;
        }
        names.push_back(*name);
    }
    OpenFiles(names);
}

// The first name becomes the reference and the rest wait in m_toAdd, from which AddNext reads them
// one at a time. For {a, b, c}, a is opened and {b, c} are queued. The queue has to be filled
// after OpenFile, or the call would empty it again.
void ViewerWindow::OpenFiles(const std::vector<std::string>& names) {
    if (names.empty()) return;
    OpenFile(names.front());  // forgets files still to be added
    m_toAdd.assign(names.begin() + 1, names.end());
}

// The reference comes first, then the files over it in drawing order. The chosen records in
// m_align and the offsets in m_offsets use the same indices, so index 0 is the reference and file
// k of m_overlaid is index k + 1.
std::vector<std::string> ViewerWindow::ShownFileNames() const {
    std::vector<std::string> names{m_file};
    for (const auto& f : m_overlaid) names.push_back(f->file);
    return names;
}

void ViewerWindow::OpenFilesAligned(const std::vector<std::string>& names, const plot::AlignOption& align,
                                    bool quietly) {
    OpenFiles(names);
    // Install keeps the alignment; each file read applies it (ApplyAlignment).
    m_align = align;
    // Set after OpenFiles, like the alignment, so it holds for this run of additions. AddNext
    // resets it when the queue is done.
    m_addingQuietly = quietly;
}

// Reads the shown files again in their present order. The alignment is passed as a copy because
// OpenFilesAligned takes a reference and reads it only after OpenFiles has run; a reference to
// m_align itself would show any change made in between.
void ViewerWindow::ReloadOverlaid(bool quietly) {
    OpenFilesAligned(ShownFileNames(), plot::AlignOption(m_align), quietly);
    // Tells the next DropOverlaid to move the old files to m_reloadKept instead of deleting them.
    // That list is emptied here so leftovers of an earlier reload cannot be matched.
    m_keepOnReload = true;
    m_reloadKept.clear();
}

// True for a queued file means only that it was accepted; a failure to read it is reported later
// by AddNext. With nothing shown and no read under way, the file is opened as the reference
// instead.
bool ViewerWindow::AddFile(const QString& path) {
    const std::optional<std::string> name = LocalFileName(path);
    if (!name) {
        QMessageBox::warning(this, AppTitle(), UnrepresentableNameMessage(path));
        return false;
    }
    if (!m_columns && !m_loader.Busy()) return OpenFile(*name);
    m_toAdd.push_back(*name);
    // A read under way (the reference, or another file to add) goes on to this one when done.
    if (!m_loader.Busy()) AddNext();
    return true;
}

void ViewerWindow::OnAddFile() {
    const QString start = m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, tr("Add Log Files"), start, tr("CSV Files (*.csv);;All Files (*)"));
    // A cancelled dialog gives an empty list and nothing happens. Unlike in OpenFiles, a name that
    // cannot be represented is skipped after its warning and the others are still added.
    for (const QString& path : paths) AddFile(path);
}

// Starts at most one read per call; the read's completion calls it again until the queue is empty.
// Files therefore join m_overlaid in queue order, which the chosen records and the reload's
// matching by name both rely on.
void ViewerWindow::AddNext() {
    if (m_toAdd.empty() || !m_columns) {
        m_toAdd.clear();
        m_addingQuietly = false;
        // Files a reload did not get to (it was cancelled) stay as they were read before.
        if (m_columns && !m_reloadKept.empty()) {
            for (auto& kept : m_reloadKept) m_overlaid.push_back(std::move(kept));
            m_reloadKept.clear();
            ApplyAlignment();
        }
        m_reloadKept.clear();
        m_keepOnReload = false;
        // m_adding is set once a read has been started from the queue, so filesAdded is emitted at
        // the end of a run and not for a call that found nothing to do. It is cleared before
        // ApplyAlignment so that the full list of chosen records is used, not one cut to fit.
        if (m_adding) {
            m_adding = false;
            // Records chosen for files of which one could not be read again no longer fit.
            if (m_columns && m_align.by == plot::AlignBy::Record && m_align.records.size() != m_overlaid.size() + 1)
                ApplyAlignment();
            emit filesAdded();
        }
        return;
    }
    // The limit counts the reference too, hence the + 1: with a limit of 8, the reference and 7
    // files over it fill the plot.
    if (m_overlaid.size() + 1 >= render::kMaxOverlaidFiles) {
        QMessageBox::warning(this, AppTitle(),
                             tr("The plot draws at most %1 files over each other: %2 more were not added.")
                                 .arg(render::kMaxOverlaidFiles)
                                 .arg(m_toAdd.size()));
        m_toAdd.clear();
        m_adding = false;
        m_addingQuietly = false;
        emit filesAdded();
        return;
    }
    // A copy, since the erase on the next line would leave a reference to the front element
    // dangling.
    const std::string name = m_toAdd.front();
    m_toAdd.erase(m_toAdd.begin());
    m_adding = true;
    const QString path = DisplayName(name);
    const QString shortName = QFileInfo(path).fileName();
    ShowReading(tr("Reading %1...").arg(shortName));
    // The name and path are captured by value because the locals of this call are gone if the read
    // finishes later.
    m_loader.Start(
        name, ReadingProgress(shortName),
        [this, path, name](FileLoader::Loaded loaded) {
            ShowReading(QString());
            // The version read before, when this read is a reload's.
            std::unique_ptr<OverlaidFile> before;
            // Comparing only the front is enough: a reload queues the files in the same order as
            // they are kept. A match is taken out of the list whether the read succeeded or not;
            // after a success the old version is deleted when this callback ends.
            if (!m_reloadKept.empty() && m_reloadKept.front()->file == name) {
                before = std::move(m_reloadKept.front());
                m_reloadKept.erase(m_reloadKept.begin());
            }
            if (const auto* error = std::get_if<CsvReadError>(&loaded.read)) {
                const QString message = QString::fromStdString(error->message());
                if (before) {
                    // Nothing shown is lost to a failed reload: the records read before stay.
                    const QString text = tr("%1 was not read again, the records read before stay: %2")
                                             .arg(QFileInfo(path).fileName(), message);
                    // Put back in its turn, so the file keeps its index and the chosen records of
                    // the files after it still fit.
                    m_overlaid.push_back(std::move(before));
                    ApplyAlignment();
                    if (m_addingQuietly)
                        statusBar()->showMessage(text, 15000);
                    else
                        QMessageBox::warning(this, AppTitle(), text);
                } else {
                    QMessageBox::warning(this, AppTitle(), tr("The file could not be added.\n\n%1").arg(message));
                }
            } else {
                // The columns are on the heap and the cache is built from them, so they must be in
                // place first. Their address stays the same while the file is moved between lists,
                // which the plot's plain pointers also need.
                auto file = std::make_unique<OverlaidFile>();
                file->columns = std::make_unique<LogColumns>(std::move(std::get<LogColumns>(loaded.read)));
                file->cache = std::make_unique<plot::DecimationCache>(*file->columns);
                file->path = path;
                file->file = name;
                // Its clock, where one is kept for it, in the time base in force for it.
                if (loaded.identity) {
                    const measure::SettingsLoad load = m_store.Load(name, *loaded.identity);
                    const measure::FileSettings& kept = load.settings;
                    // A kept clock refers to a record, so it is used only if the file still has
                    // that record: one kept for record 500 is ignored in a file of 400.
                    if (load.status == measure::SettingsStatus::Loaded && kept.clock &&
                        kept.clock->record < file->columns->size()) {
                        const std::optional<measure::TimeBase> profileTimeBase =
                            m_profile ? m_profile->timeBase : std::nullopt;
                        file->clock.emplace(
                            *file->columns, *kept.clock,
                            measure::ChooseTimeBase(std::nullopt, profileTimeBase, kept.timeBase).timeBase);
                    }
                }
                m_overlaid.push_back(std::move(file));
                ApplyAlignment();
            }
            // Goes on after a failed read too, so one bad file does not stop the rest.
            AddNext();
        },
        FileLoader::Identify::Yes);
}

// The plot and the table are emptied first because they were given plain pointers to the columns
// and caches owned by m_overlaid.
void ViewerWindow::DropOverlaid() {
    m_plot->SetOverlays({}, QString());
    m_table->SetCompared({}, {});
    // A reload keeps them until each is read again.
    if (m_keepOnReload) m_reloadKept = std::move(m_overlaid);
    // The keeping holds for one drop only; opening another file later deletes the files laid over.
    m_keepOnReload = false;
    m_overlaid.clear();
    m_offsets.clear();
    UpdateCompareMenus();
}

namespace {

// The reference goes first, so the offsets AlignFiles returns are indexed the same way. The
// entries borrow the columns and clocks, with null for a file without a clock, so the list must
// not outlive the files.
std::vector<plot::AlignFile> AlignFilesOf(const LogColumns& reference, const FileFacts& facts, const QString& path,
                                          const std::vector<std::unique_ptr<OverlaidFile>>& overlaid) {
    std::vector<plot::AlignFile> files{
        {&reference, facts.clock ? &*facts.clock : nullptr, QFileInfo(path).fileName().toStdString()}};
    for (const auto& f : overlaid)
        files.push_back(
            {f->columns.get(), f->clock ? &*f->clock : nullptr, QFileInfo(f->path).fileName().toStdString()});
    return files;
}

}  // namespace

// Tries the option on all shown files before storing it. If it is refused, the alignment in force
// stays and the menus are updated, since the click has already moved the check mark. With no file
// shown, the option is stored untried and ApplyAlignment does nothing yet.
bool ViewerWindow::SetAlignment(const plot::AlignOption& option) {
    if (m_columns) {
        const plot::Alignment a = plot::AlignFiles(AlignFilesOf(*m_columns, m_facts, m_path, m_overlaid), option);
        if (!a.error.empty()) {
            statusBar()->showMessage(tr("Not aligned: %1").arg(QString::fromStdString(a.error)), 15000);
            UpdateCompareMenus();
            return false;
        }
    }
    m_align = option;
    ApplyAlignment();
    return true;
}

// Works out the offsets anew and hands them to the plot, the table and the menus. It has to run
// after each change to m_overlaid or m_align, because those hold what they were last given.
void ViewerWindow::ApplyAlignment() {
    if (!m_columns) return;
    // A local copy, so that cutting the records leaves m_align whole for files still to come. With
    // records {10, 20, 30} and one file laid over so far, {10, 20} are used now and all three
    // after the next file.
    plot::AlignOption option = m_align;
    // Files read again one by one (Reload, another reference): the records chosen for those
    // read so far.
    if (option.by == plot::AlignBy::Record && m_adding && option.records.size() > m_overlaid.size() + 1)
        option.records.resize(m_overlaid.size() + 1);
    plot::Alignment a = plot::AlignFiles(AlignFilesOf(*m_columns, m_facts, m_path, m_overlaid), option);
    if (!a.error.empty()) {
        // A file just added that this alignment cannot take: by first records, and say so.
        statusBar()->showMessage(tr("Aligned by first records: %1").arg(QString::fromStdString(a.error)), 15000);
        // The fallback replaces the stored alignment, so files added afterwards are aligned by
        // first records as well.
        m_align = {};
        a = plot::AlignFiles(AlignFilesOf(*m_columns, m_facts, m_path, m_overlaid), m_align);
    }
    m_offsets = std::move(a.offsets);
    std::vector<render::OverlayFile> overlays;
    for (std::size_t k = 0; k < m_overlaid.size(); ++k) {
        const OverlaidFile& f = *m_overlaid[k];
        overlays.push_back({f.columns.get(), f.cache.get(), m_offsets[k + 1], render::ShortFileLabel(f.path)});
    }
    m_plot->SetOverlays(std::move(overlays), render::ShortFileLabel(m_path));
    // The values table's group for each file laid over, as wide as its values can be.
    std::vector<const LogColumns*> files{m_columns.get()};
    QStringList labels{render::ShortFileLabel(m_path)};
    for (const auto& f : m_overlaid) {
        files.push_back(f->columns.get());
        labels << render::ShortFileLabel(f->path);
    }
    m_table->SetCompared(std::move(files), labels);
    if (!m_dividersMoved) ArrangePanels();
    // Comes after the table has its new groups, and is needed because new offsets change which
    // records lie at the cursors.
    UpdateComparison();
    UpdateCompareMenus();
}

// Takes the x of the reference's record on the axis shown and finds the record of each other file
// at that x, given its offset. Entry 0 is the reference's own record; an entry may be empty. For a
// record out of range, only that entry is returned.
std::vector<std::optional<std::size_t>> ViewerWindow::AlignedRecords(std::size_t referenceRecord) const {
    std::vector<std::optional<std::size_t>> records{referenceRecord};
    if (!m_columns || referenceRecord >= m_columns->size()) return records;
    const plot::XAxis axis = m_plot->View().axis;
    const double x = plot::RecordX(*m_columns, axis).At(referenceRecord);
    // The second condition stops where offsets run out, so the result can be shorter than the
    // number of files and callers must check the index.
    for (std::size_t k = 0; k < m_overlaid.size() && k + 1 < m_offsets.size(); ++k)
        records.push_back(plot::AlignedRecord(*m_overlaid[k]->columns, axis, m_offsets[k + 1], x));
    return records;
}

void ViewerWindow::UpdateComparison() {
    if (m_overlaid.empty() || !m_columns) return;
    const std::optional<std::size_t> a = m_plot->CursorA();
    // Cursor B counts only while cursor A is set.
    const std::optional<std::size_t> b = a ? m_plot->CursorB() : std::nullopt;
    std::optional<std::vector<std::optional<std::size_t>>> atA;
    std::optional<std::vector<std::optional<std::size_t>>> atB;
    if (a) atA = AlignedRecords(*a);
    if (b) atB = AlignedRecords(*b);
    m_table->ShowComparedCursors(atA, atB);
}

void ViewerWindow::UpdateCompareMenus() {
    if (!m_alignMenu || !m_referenceMenu) return;
    const std::vector<std::pair<QString, plot::AlignBy>> ways{{tr("By &First Records"), plot::AlignBy::FirstRecord},
                                                              {tr("By &Last Records"), plot::AlignBy::LastRecord},
                                                              {tr("By &Run Time"), plot::AlignBy::RunTime},
                                                              {tr("By &Clock"), plot::AlignBy::Clock}};
    // The alignments' entries are made once: an entry's own click must not delete it.
    if (m_alignMenu->isEmpty()) {
        auto* group = new QActionGroup(m_alignMenu);
        for (const auto& [text, by] : ways) {
            // The copy by = by is needed because a structured binding cannot be captured directly
            // in C++17. The click is connected to triggered, which setChecked does not emit, so
            // updating the check marks below does not align again.
            QAction* action = m_alignMenu->addAction(text, this, [this, by = by] { SetAlignment({by, {}}); });
            action->setCheckable(true);
            action->setData(static_cast<int>(by));
            group->addAction(action);
        }
        QAction* chosen =
            m_alignMenu->addAction(tr("By C&hosen Records..."), this, &ViewerWindow::OnAlignByChosenRecords);
        chosen->setObjectName(QStringLiteral("alignByChosenRecords"));
        chosen->setCheckable(true);
        chosen->setData(static_cast<int>(plot::AlignBy::Record));
        group->addAction(chosen);
    }
    for (QAction* action : m_alignMenu->actions())
        action->setChecked(action->data().toInt() == static_cast<int>(m_align.by));
    m_alignMenu->setEnabled(!m_overlaid.empty());
    // Choosing another reference opens the files again with it first, by their bytes.
    m_referenceMenu->clear();
    QStringList paths{m_path};
    for (const auto& f : m_overlaid) paths << f->path;
    for (qsizetype k = 0; k < paths.size(); ++k) {
        // The number is filled in before the name, so a "%1" within a file name is left alone.
        // Ampersands are doubled because a menu would take a single one as a shortcut mark.
        QAction* action = m_referenceMenu->addAction(QStringLiteral("&%1 %2").arg(k + 1).arg(
            QFileInfo(paths[k]).fileName().replace(QLatin1Char('&'), QLatin1String("&&"))));
        action->setCheckable(true);
        action->setChecked(k == 0);
        if (k == 0) continue;
        connect(action, &QAction::triggered, this, [this, k = static_cast<std::size_t>(k)] {
            std::vector<std::string> order = ShownFileNames();
            plot::AlignOption align = m_align;
            // The index dates from when the menu was built, so it is checked against the files
            // shown now.
            if (k >= order.size()) return;
            // Moves file k to the front and keeps the order of the others: for k = 2, {A, B, C, D}
            // becomes {C, A, B, D}.
            std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k),
                        order.begin() + static_cast<std::ptrdiff_t>(k) + 1);
            // The records chosen go with their files.
            if (align.by == plot::AlignBy::Record && k < align.records.size())
                std::rotate(align.records.begin(), align.records.begin() + static_cast<std::ptrdiff_t>(k),
                            align.records.begin() + static_cast<std::ptrdiff_t>(k) + 1);
            OpenFilesAligned(order, align);
        });
    }
    m_referenceMenu->setEnabled(!m_overlaid.empty() && !m_file.empty());
}

void ViewerWindow::OnAlignByChosenRecords() {
    if (!m_columns || m_overlaid.empty()) {
        UpdateCompareMenus();
        return;
    }
    // Offered: the records at cursor A, as aligned now; 1 where there is none.
    std::vector<std::optional<std::size_t>> atA;
    if (const std::optional<std::size_t> a = m_plot->CursorA()) atA = AlignedRecords(*a);
    // Records are counted from 0 in the code and from 1 in the dialog, so record 41 is offered as
    // 42. A file with no record at the cursor gets 1.
    const auto offered = [&](std::size_t k) -> std::size_t { return k < atA.size() && atA[k] ? *atA[k] + 1 : 1; };
    std::vector<ChosenRecordsDialog::File> files{
        {m_path.isEmpty() ? FileTitle() : QFileInfo(m_path).fileName(), m_columns->size(), offered(0)}};
    for (std::size_t k = 0; k < m_overlaid.size(); ++k)
        files.push_back({QFileInfo(m_overlaid[k]->path).fileName(), m_overlaid[k]->columns->size(), offered(k + 1)});
    ChosenRecordsDialog dialog(files, this);
    if (dialog.exec() == QDialog::Accepted) SetAlignment({plot::AlignBy::Record, dialog.Records()});
    UpdateCompareMenus();  // the entry checked again for the alignment in force
}

}  // namespace kx470::viewer
