// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer window: a log file's channels as a plot that zooms and pans, the channel list
// grouped as the logger groups them, and a table of the shown channels with the values at
// cursor A and the minimum, maximum and mean over the visible range; with cursor B also the
// value at B, B - A, and the minimum, maximum and mean of the records from A to B.
// A find bar (Ctrl+F, F3, Shift+F3) moves cursor A to a channel's extremes, to where it crosses
// a value or to its next excursion outside its limits. An overview strip above the plot shows
// the whole file. Panels below it (View > Excursions, View > Marks) list the excursions outside
// the profile's limits and the file's marks, which M in the plot adds at the cursors. The keys
// come from Keys.h.
// Settings (window geometry, the shown channels, the x axis, the dividers the user moved, the
// profile, the panels shown) live under "kx470"/"kx470-view"; what the user sets for one file
// (its time base, its clock, its marks) is kept beside it (measure/FileSettings.h) and restored
// when it is opened again.
// Files are read off the GUI thread (FileLoader): while one is read, the status bar says how
// far it got and offers Cancel, and the window keeps showing what it showed.

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logfile/LogColumns.h"
#include "measure/Excursions.h"
#include "measure/FileSettings.h"
#include "measure/Profile.h"
#include "plot/Align.h"
#include "plot/DecimationCache.h"
#include "render/PlotLayout.h"
#include "viewer/Channels.h"
#include "viewer/FileLoader.h"
#include "viewer/OverlaidFile.h"
#include "viewer/RecentFiles.h"
#include "viewer/Report.h"

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace kx470::viewer {

class CursorReadout;
class FileWatch;
class FolderSummaryDialog;
class ExcursionsPanel;
class MarksPanel;
class OverviewStrip;
class PlotWidget;
class ValuesTable;
enum class KeyCommand;

class ViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    // reader reads the files (tests pass one that takes its time).
    explicit ViewerWindow(QWidget* parent = nullptr, FileLoader::Reader reader = ReadCsvFile);
    ~ViewerWindow() override;

    // Starts reading a log file, named by its bytes (as on the command line), replacing a read
    // in progress; the file is shown once read, and fileLoaded tells when. A file that cannot
    // be read (a pipe included) is reported in a message box and the window keeps what it
    // showed. Returns true: reading has started.
    bool OpenFile(const std::string& name);
    // The same for a name that comes as text (a dialog, a drop, a remembered name). A text that
    // cannot stand for the file's real name (see FileNames.h) is refused with a message box,
    // and false is returned: nothing is read, a read in progress goes on.
    bool OpenFile(const QString& path);
    // Several files over each other: the first (the reference) is opened as OpenFile opens it,
    // then the others are read in turn and laid over it (AddFile), aligned as the window aligns
    // (File > Align Files). fileLoaded tells when the reference is shown, filesAdded when the
    // last of the others has been read.
    void OpenFiles(const QStringList& paths);
    // The same for names given as bytes (the command line): used as they are.
    void OpenFiles(const std::vector<std::string>& names);
    // Reads a file and lays it over the shown one (File > Add File...); a file that cannot be
    // read, or one more than the plot draws over each other, is said in a message box. Returns
    // whether reading has started.
    bool AddFile(const QString& path);
    // The files laid over the reference, in order, and how they are aligned; an alignment that
    // cannot be had is said in the status bar, the one before it staying. Returns whether it
    // is in force.
    std::size_t OverlaidCount() const { return m_overlaid.size(); }
    const OverlaidFile& Overlaid(std::size_t k) const { return *m_overlaid[k]; }
    const plot::AlignOption& Alignment() const { return m_align; }
    bool SetAlignment(const plot::AlignOption& option);
    // The record of each file at a record of the reference (its own first), as the cursors
    // read them.
    std::vector<std::optional<std::size_t>> AlignedRecords(std::size_t referenceRecord) const;

    // File > Open Folder...: the folder's log files as a table of their summaries (a folder
    // named by its bytes), in a dialog that stays beside the window.
    void OpenFolder(const std::string& folder);
    FolderSummaryDialog* FolderDialog() const { return m_folderDialog; }
    // File > Reload (F5): reads the shown file again and shows it in the same view, with the
    // same cursors, and the files laid over it again, aligned as they were; false (said in the
    // status bar) without a file.
    bool Reload();
    // File > Reload Automatically: the file is read again when its name points to a new file
    // (an atomic replace) or it changed, as FileWatch tells.
    void SetReloadAutomatically(bool on);
    // How the shown file is shown (the view, the channels, the cursors), and back.
    ViewState CurrentViewState() const;
    void ApplyViewState(const ViewState& state);
    // Opens a file of File > Open Recent in the view it was left in; a file no longer there is
    // said in the status bar and taken off the list. Returns whether a read started.
    bool OpenRecent(const RecentFile& file);
    QMenu* RecentMenu() const { return m_recentMenu; }
    // Stops the read in progress; the window keeps what it showed. Returns whether there was one.
    bool CancelReading();
    bool Reading() const { return m_loader.Busy(); }
    const FileLoader& Loader() const { return m_loader; }

    // Shows columns that did not come from a file (name for the title; empty for none),
    // stopping a read in progress.
    void ShowColumns(LogColumns columns, const QString& name);

    // The shown file's name as text, and as the bytes it was read by.
    const QString& FilePath() const { return m_path; }
    const std::string& FileName() const { return m_file; }
    const LogColumns* Columns() const { return m_columns.get(); }

    render::ChannelSet Shown() const { return m_shown; }
    void SetShown(const render::ChannelSet& shown);

    // Writes the current view as PNG or SVG (by the name's suffix), replacing the file
    // atomically. Returns an empty string when written, else the reason for the user.
    std::string ExportPicture(const QString& path);
    void CopyPicture();
    // The records Export Records writes: from cursor A to cursor B, both included, or without
    // cursor B the records in view; [first, last), counted from 0.
    std::pair<std::size_t, std::size_t> RecordsToExport() const;
    // Writes those records as a log file in the download's format; an empty string when
    // written, else the message for the user (an earlier file of that name stays as it was).
    std::string ExportRecords(const QString& path);
    // The report of what the window shows: the records in view, the shown channels, the cursors.
    ReportContent ReportOfView() const;
    // The report as a one-page PDF on the locale's paper; the same kind of result.
    std::string ExportReport(const QString& path);
    // The report on the printer's page; false when the printer could not be started. Each of
    // these says in the status bar what it wrote, and where.
    bool PrintReport(QPrinter& printer);
    // The line Export Picture puts above the plot when File > Title in Pictures is on: the
    // file's name, the records in view and their run times.
    QString PictureTitle() const;
    // "KX470 Viewer", the window's title and that of its messages.
    static QString AppTitle();
    // The values table to the clipboard as tab-separated text (see ValuesTable::CopyText).
    void CopyValues();

    PlotWidget* Plot() const { return m_plot; }
    OverviewStrip* Overview() const { return m_overview; }

    // The window's action for a command of the key list (null for the plot's own keys).
    QAction* ActionFor(KeyCommand command) const;
    // The x axis (View > X Axis): the run time is used only where it never goes backwards;
    // clock shows the run-time axis as dates and times where the file has a clock.
    void SetXAxis(plot::XAxis axis, bool clock = false);

    // What is known of the shown file's time and inputs (time base, clock, names).
    const FileFacts& Facts() const { return m_facts; }
    // What is kept for the shown file beside it, and how loading it went.
    const measure::FileSettings& KeptSettings() const { return m_settings; }
    // The file's time base (View > Time Base...; none: the default again) or clock anchor (View
    // > Set Clock...; none: no clock), used at once and kept in the file's settings. Returns the
    // status bar's message: where the settings went, or why they could not be kept.
    QString SetFileTimeBase(std::optional<measure::TimeBase> timeBase);
    QString SetFileClock(std::optional<measure::ClockAnchor> anchor);
    // The profile (View > Profile...) from a file, remembered for later runs; an empty path
    // uses none. Returns an empty string when it is used, else the reader's message (line and
    // column, or the key's path), and the profile in use stays.
    QString UseProfile(const std::string& path);
    const std::string& ProfilePath() const { return m_profilePath; }

    // The panels beside the plot shared out again for the window's width (PanelSizes.h).
    void ArrangePanels();

    // Moves cursor A to a record (see GoToTarget) and brings it into view; when the file has no
    // such record, says so in the status bar and returns false.
    bool GoTo(GoToBy by, std::int64_t value);
    // Moves cursor A to the last record at or before a date and time (ISO 8601 with an offset)
    // on the file's clock; says in the status bar why not where it cannot.
    bool GoToTime(const QString& text);

    // Moves cursor A to what Find looks for in a channel (value in stored units, for the
    // crossings only; forward: the next crossing after cursor A, else the previous one before
    // it, from the file's start or end without cursor A; OutsideLimits: the first record of the
    // next or previous excursion of the channel's limit, as a crossing) and brings it into
    // view; when there is none, says so in the status bar and returns false.
    bool Find(std::size_t channel, FindWhat what, std::int64_t value, bool forward);
    // The channel the find bar searches: the one selected last in the channel list or the table.
    std::optional<std::size_t> FindChannel() const { return m_findChannel; }

    // The profile's limits checked over the whole shown file; none without a file or limits.
    const std::optional<measure::LimitCheck>& FileLimitCheck() const { return m_fileCheck; }
    // Cursors A and B on an excursion's first and last record, brought into view.
    void GoToExcursion(const measure::Excursion& excursion);
    ExcursionsPanel* Excursions() const { return m_excursions; }

    // A mark at the cursors (cursor A's record, or A..B with cursor B) with a note, kept in the
    // file's settings. Returns the status bar's message: what was marked and where it was
    // kept, or why nothing was marked.
    QString AddMark(const QString& note);
    // The mark of that index in KeptSettings().marks removed, the settings kept; the message.
    QString RemoveMark(std::size_t index);
    // Cursor A on a mark's first record, and B on its last for a range (else B cleared).
    void GoToMark(std::size_t index);
    MarksPanel* MarksList() const { return m_marks; }

signals:
    // The read OpenFile started last has ended: true when the file is now shown, false when it
    // could not be read (after its message box) or was cancelled (Cancel, closing the window,
    // ShowColumns). A read replaced by a later OpenFile ends without it.
    void fileLoaded(bool shown);
    // The files OpenFiles or AddFile asked for have all been read (or failed, with a message).
    void filesAdded();

public slots:
    void OnOpen();
    // File > Add File...: files to lay over the shown one.
    void OnAddFile();
    void OnOpenFolder();
    void OnExport();
    void OnExportRecords();
    void OnExportReport();
    void OnPrint();
    // View > Go To (Ctrl+G): asks for a record number or a run time.
    void OnGoTo();
    // View > Time Base..., Set Clock..., Profile...: dialogs for the above.
    void OnTimeBase();
    void OnSetClock();
    void OnProfile();
    // M with the plot focused, View > Cursors > Add Mark: a dialog for the note, then AddMark.
    void OnAddMark();
    // View > Find (Ctrl+F): shows the find bar. F3 and Shift+F3 search with it, forward and back.
    void ShowFindBar();
    // Help > Keys (F1): the list of keys; Help > About.
    void ShowKeys();
    void ShowAbout();
    // View > Cursors: B where A is, B cleared, A and B swapped; each says in the status bar why
    // it cannot be done.
    void SetCursorBHere();
    void ClearCursorB();
    void SwapCursors();
    bool FindNext();
    bool FindPrevious();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateActions();
    // File > Open Folder..., Open Recent, Reload and Reload Automatically (ViewerWindowRecent.cpp).
    void CreateFolderAndRecentActions(QMenu* file);
    void FillRecentMenu();
    // The shown file's view kept in its Open Recent entry, before it is left; its watch stopped.
    void KeepRecentView();
    void OnFileShown(bool shown);
    // An action of a command of the key list, its shortcuts from that list.
    QAction* AddCommand(QMenu* menu, KeyCommand command, const QString& text, const char* name);
    void UpdateHistoryActions();
    // Where the window system reports the window's frame late (X11's window managers), the
    // window is fitted again once it does.
    void FitAgainWithItsFrame();
    // Says "Open a log file first." when there is none; whether there is one.
    bool HaveFile();
    // The shown file's name, or "kx470 log" for columns that came from no file.
    QString FileTitle() const;
    QString SuggestedName(const QString& what, const QString& suffix) const;
    QString AskSaveName(const QString& title, const QString& suggestion, const QString& filter, const QString& suffix);
    void CreateChannelList();
    // The Excursions and Marks panels, each in a dock below the plot, hidden until asked for.
    QDockWidget* AddPanelDock(QWidget* panel, const QString& title, const char* name);
    void CreateExcursionsPanel();
    // The panels' docks about ten rows high, the plot keeping most of the height, the
    // excursions as wide as their columns.
    void ShareDocks();
    void CreateMarksPanel();
    // The file's check after a new file, profile or time base, and the panel's list.
    void UpdateLimitCheck();
    void UpdateExcursions();
    void ShowMarks();
    // Cursor A on record first and B on last (none: B cleared), both brought into view.
    void ShowRecords(std::size_t first, std::optional<std::size_t> last);
    bool FindExcursion(std::size_t channel, bool forward);
    // Moves the focus to the next (1) or previous (-1) panel: channel list, plot, table, find bar.
    void FocusPanel(int step);
    QWidget* CreateFindBar();
    void SelectFindChannel(const QVariant& channel);
    bool FindFromBar(bool forward);
    template <class T>
    bool FindIn(const std::vector<T>& values, const plot::BasicMinMaxPyramid<T>& pyramid, std::size_t channel,
                FindWhat what, std::int64_t value, bool forward);
    void Install(std::unique_ptr<LogColumns> columns, const QString& path, std::string file,
                 std::optional<measure::FileIdentity> identity, const std::string& identityError);
    void OnRead(FileLoader::Loaded loaded, const QString& path, const std::string& file);
    // The facts from the profile, the file's settings and its columns, handed to every panel.
    void ApplyFacts();
    // Keeps m_settings for the shown file; the status bar's message.
    QString SaveFileSettings();
    void ShowReading(const QString& text);
    // The status bar's progress of reading the file of that short name.
    FileLoader::Progress ReadingProgress(const QString& shortName);
    void SyncChannelList();
    void OnChannelItemChanged(QTreeWidgetItem* item);
    void UpdateTitle();
    void ShowRows();  // the shown channels' rows, then UpdateTable
    void UpdateTable();
    void UpdateCursor();
    void SaveSettings() const;
    void RestoreSettings();

    // Files laid over the shown one (ViewerWindowCompare.cpp).
    void AddNext();
    void DropOverlaid();
    void ApplyAlignment();
    void UpdateComparison();
    void UpdateCompareMenus();
    // File > Align Files > By Chosen Records...: a record for each file, in a dialog.
    void OnAlignByChosenRecords();
    // The shown file's name and those laid over it, as bytes, the reference's first.
    std::vector<std::string> ShownFileNames() const;
    // Opens them again (Reload, another reference) aligned as given; quietly: a file laid over
    // that cannot be read again is said in the status bar, not in a box (Reload Automatically).
    void OpenFilesAligned(const std::vector<std::string>& names, const plot::AlignOption& align, bool quietly = false);
    // Reload's part for the files laid over: each read again in turn, the version read before
    // staying where it cannot be (said in a box, or quietly in the status bar) or the reload
    // is cancelled.
    void ReloadOverlaid(bool quietly);

    std::vector<std::unique_ptr<OverlaidFile>> m_overlaid;
    std::vector<plot::FileOffset> m_offsets;  // by file, the reference's first
    plot::AlignOption m_align;
    std::vector<std::string> m_toAdd;                         // files still to be read and laid over, as bytes
    bool m_adding = false;                                    // the loader reads a file to lay over
    bool m_addingQuietly = false;                             // for Reload Automatically (OpenFilesAligned)
    bool m_keepOnReload = false;                              // the next DropOverlaid keeps them in m_reloadKept
    std::vector<std::unique_ptr<OverlaidFile>> m_reloadKept;  // read before, in order, until read again
    QMenu* m_alignMenu = nullptr;
    QMenu* m_referenceMenu = nullptr;

    std::unique_ptr<LogColumns> m_columns;
    std::unique_ptr<plot::DecimationCache> m_cache;
    std::unique_ptr<RangeStats> m_rangeStats;  // of the cursors' range
    QString m_path;                            // the shown file's name as text
    std::string m_file;                        // and as bytes; empty when the columns came from no file
    render::ChannelSet m_shown;
    bool m_shownChosen = false;  // the user picked channels, now or in an earlier run

    PlotWidget* m_plot = nullptr;
    OverviewStrip* m_overview = nullptr;
    QAction* m_overviewShown = nullptr;  // View > Overview Strip
    QAction* m_byRecord = nullptr;       // View > X Axis
    QAction* m_byRunTime = nullptr;
    QAction* m_byClock = nullptr;
    std::map<KeyCommand, QAction*> m_commands;
    bool m_dividersMoved = false;  // by the user: then the panels only give way where they must
    bool m_frameKnown = false;     // the window system has reported the frame
    QSize m_askedSize;             // the size asked for (first, restored or set), before fitting
    QSize m_fittedSize;            // the size fitting gave it last
    QTreeWidget* m_channels = nullptr;
    ValuesTable* m_table = nullptr;
    CursorReadout* m_cursorLabel = nullptr;
    QLabel* m_rangeLabel = nullptr;
    QSplitter* m_splitter = nullptr;
    QLabel* m_readingLabel = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QWidget* m_findBar = nullptr;
    QAction* m_titleInPictures = nullptr;  // File > Title in Pictures
    QLabel* m_findChannelLabel = nullptr;
    QComboBox* m_findWhat = nullptr;
    QLineEdit* m_findValue = nullptr;
    std::optional<std::size_t> m_findChannel;
    bool m_syncing = false;
    GoToBy m_goToBy = GoToBy::Record;  // what Go To asked for last
    FileFacts m_facts;
    measure::SettingsStore m_store;
    std::optional<measure::FileIdentity> m_identity;  // of the shown file, when it could be taken
    std::string m_identityError;
    measure::FileSettings m_settings;
    std::optional<measure::Profile> m_profile;
    std::optional<measure::LimitCheck> m_fileCheck;
    ExcursionsPanel* m_excursions = nullptr;
    QDockWidget* m_excursionsDock = nullptr;
    MarksPanel* m_marks = nullptr;
    QDockWidget* m_marksDock = nullptr;
    bool m_excursionsFitted = false;  // the docks' divider set for the excursions' columns once
    std::string m_profilePath;
    QMenu* m_recentMenu = nullptr;
    QAction* m_reloadAutomatically = nullptr;
    FolderSummaryDialog* m_folderDialog = nullptr;
    FileWatch* m_fileWatch = nullptr;
    // The view to show a file in once it is read: its name and the view (Reload, Open Recent).
    std::optional<std::pair<std::string, ViewState>> m_restore;
    // A read started by Reload Automatically: a failure is said in the status bar, not in a box.
    std::string m_reloadingQuietly;
    FileLoader m_loader;  // declared last, so it goes first: it stops the reads and waits for them
};

}  // namespace kx470::viewer
