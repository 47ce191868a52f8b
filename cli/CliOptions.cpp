// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliOptions.h"

#include <charconv>
#include <utility>

#include "logger/ProtocolConstants.h"
#include "usb/UsbBackend.h"

namespace kx470::cli {

// Printed to standard output for --help and to standard error after a usage error. The
// KX470_DATABASE parts are cut between string literals, so the pieces on either side must still
// join into whole lines in both builds. Limits and defaults are written out by hand: a change to
// kMaxWaitSeconds, kMaxRecordCount or a default in CliOptions has to be made in this text too, and
// new options need both an entry here and a branch in ParseCommandLine.
const char kUsageText[] =
    "Usage:\n"
    "  kx470-cli download [--reset] [--force] [--quiet] [--profile FILE] [LOGGER] OUTPUT\n"
    "  kx470-cli info [--json] [LOGGER]\n"
    "  kx470-cli summary [--profile FILE] [--json | --csv] [--jobs N] FILE|DIR...\n"
    "  kx470-cli list [--json] [--virtual[=N] | --virtual-from FILE]\n"
    "  kx470-cli watch --into DIR [--reset] [--json] [--profile FILE] "
#if KX470_DATABASE
    "[--database CONNINFO] "
#endif
    "[--once [--wait SECONDS]] [--virtual[=N] | --virtual-from FILE]\n"
#if KX470_DATABASE
    "  kx470-cli import --database CONNINFO [--profile FILE] FILE|DIR...\n"
#endif
    "  kx470-cli --help | --version\n"
    "\n"
    "download  reads every record from the logger and writes them to the CSV file OUTPUT.\n"
    "          --reset         clear the logger afterwards, once OUTPUT is written and on disk\n"
    "          --force         replace OUTPUT if it exists\n"
    "          --quiet         no progress bar\n"
    "          --profile FILE  check the records against the limits of this profile; one\n"
    "                          that fails exits with 8, OUTPUT kept and --reset done\n"
    "info      shows the logger's USB port, device release, endpoint layout and record count.\n"
    "list      shows every logger attached, one a line, its USB port path first, with its\n"
    "          record count or why it cannot be opened.\n"
    "          --json    one JSON document on standard output instead (info: an object;\n"
    "                    list: an array of them)\n"
    "summary   a row for each log file named and each *.csv file in each DIR (not its\n"
    "          subfolders): port and plug-in time from watch's name, records, run time,\n"
    "          duration, battery minimum, temperature maximum, each DC input's energy, and\n"
    "          which other file's records its own begin with (\"repeats FILE\").\n"
    "          --profile FILE  the profile's time base, and its limits' verdict per file\n"
    "          --json          a JSON array of one object a file instead of the table\n"
    "          --csv           CSV instead of the table\n"
    "          --jobs N        read at most N files at a time (default: one a core)\n"
    "watch     downloads every logger as it is plugged in (and those attached already), each\n"
    "          into DIR/PORTPATH_DATE-TIME.csv, several side by side; one line on standard\n"
    "          output per event (attached, progress, written, failed, detached"
#if KX470_DATABASE
    ";\n          with --database also stored, storeFailed"
#endif
    ").\n"
    "          --into DIR      the folder for the files\n"
    "          --reset         clear each logger once its file is written and on disk\n"
    "          --json          each event as a JSON object on a line of its own\n"
    "          --profile FILE  check each file against the limits of this profile: its\n"
    "                          \"written\" line gives the verdict (--once: 8 when one fails)\n"
#if KX470_DATABASE
    "          --database CONNINFO  also store each file in this database (as import takes\n"
    "                               it) once on disk, after its reset, and the folder's\n"
    "                               files not stored yet; it never fails a download\n"
#endif
    "          --once          download what is attached and what arrives within the wait,\n"
    "                          then exit (3 when no logger came)\n"
    "          --wait SECONDS  the wait of --once (default 5)\n"
#if KX470_DATABASE
    "import    stores log files in a PostgreSQL database: each FILE, and each *.csv file in\n"
    "          each DIR, once (by the SHA-256 of its bytes), all its records or none. A file\n"
    "          whose name, size and modification time are stored already is not read again.\n"
    "          --database CONNINFO  the database, as libpq takes it (key=value pairs or a\n"
    "                               postgresql:// URI) and never with a password: that\n"
    "                               comes from a password file, a service file or PGPASSWORD\n"
    "          --profile FILE       give each file stored the verdict of this profile's\n"
    "                               limits\n"
#endif
    "\n"
    "LOGGER is the first logger found on USB unless one of these is given:\n"
    "  --device PORTPATH      the logger plugged into this USB port, e.g. 1-4.2 (see list)\n"
    "  --virtual[=N]          a virtual logger with N generated records (0-65535, default 1000)\n"
    "  --virtual-from FILE    a virtual logger serving the raw 64-byte records in FILE\n"
    "\n"
    "Exit codes: 0 success, 1 usage, 2 output exists or cannot be created, 3 no logger,\n"
    "4 the logger did not deliver its records, 5 the reset failed, 6 the file could not be written,\n"
    "7 standard output could not be written, 8 a limit of --profile failed (all else went well),\n"
    "128+n stopped by signal n (130 for Ctrl+C).\n"
#if KX470_DATABASE
    "import: 2 a file or folder could not be read or is no log file, 9 the database could not\n"
    "be reached or refused to store.\n"
#endif
    "summary: 2 a file or folder could not be read or is no log file (its row says why), 8 every\n"
    "file read, and one failed a limit of --profile.\n";

namespace {

// One day. The error message for --wait repeats the figure, so change both together.
constexpr int kMaxWaitSeconds = 86400;

// Accepts the text only when all of it is a decimal number from 0 to max. std::from_chars skips no
// spaces and takes no plus sign, so " 5" and "+5" are refused. "5s" stops before the end (ptr !=
// end), "99999999999" sets ec because it overflows int, and "-1" parses but falls to the range
// test. Leading zeros are fine: "007" is 7.
std::optional<int> ParseWholeNumber(const std::string& text, int max) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < 0 || value > max) return std::nullopt;
    return value;
}

std::optional<int> ParseRecordCount(const std::string& text) { return ParseWholeNumber(text, kMaxRecordCount); }

// The error message for --jobs repeats this figure.
constexpr int kMaxJobs = 1024;

}  // namespace

// Works in three steps: the first argument picks the command, the loop reads options and collects
// the other arguments as positional, and the checks after the loop judge combinations and the
// number of files. The first error found is returned at once, so a command line with two mistakes
// reports one of them. Nothing is opened or looked up here: a path or CONNINFO is checked for
// being non-empty at most.
std::variant<CliOptions, UsageError> ParseCommandLine(const std::vector<std::string>& args) {
    CliOptions options;
    if (args.empty()) return UsageError{"no command given"};

    std::size_t i = 0;
    // Stays a reference into args, and is used again at the end to name the command in "takes no
    // file".
    const std::string& first = args[0];
    if (first == "--help" || first == "-h") {
        options.command = Command::Help;
        return options;
    }
    // Recognised just as the first argument. After a command, --version is treated like any other
    // unknown option, unlike --help.
    if (first == "--version") {
        options.command = Command::Version;
        return options;
    }
    if (first == "download") {
        options.command = Command::Download;
    } else if (first == "info") {
        options.command = Command::Info;
    } else if (first == "list") {
        options.command = Command::List;
    } else if (first == "watch") {
        options.command = Command::Watch;
    } else if (first == "import") {
        // The macro is used as a value here, not with #if, so it must be defined as 0 or 1 in both
        // kinds of build. Naming the reason is kinder than "unknown command" for a command the
        // documentation may mention.
        if (!KX470_DATABASE) return UsageError{"this kx470-cli was built without PostgreSQL's libpq: no import"};
        options.command = Command::Import;
    } else if (first == "summary") {
        options.command = Command::Summary;
    } else {
        return UsageError{"unknown command '" + first + "'"};
    }
    ++i;

    // These flags record that an option was seen, which its value cannot always tell: "--wait 5"
    // leaves waitSeconds at the documented default of 5, yet must still be refused without --once.
    // They also catch an option given twice.
    bool sourceGiven = false;
    bool deviceGiven = false;
    bool intoGiven = false;
    bool waitGiven = false;
    bool databaseGiven = false;
    bool profileGiven = false;
    bool jobsGiven = false;
    std::vector<std::string> positional;
    // An option's value, from "--name=VALUE" or the argument after "--name"; false when missing.
    const auto valueOf = [&](const std::string& arg, const std::string& name, std::string& value) {
        // Relies on isOption having matched first: if arg is not the bare name, it must be name,
        // "=" and the value. For "--jobs=4" the name has 6 characters, so the value starts at 7.
        // "--jobs=" yields an empty value and true, which is why callers test for empty as well as
        // for false.
        if (arg != name) {
            value = arg.substr(name.size() + 1);
            return true;
        }
        if (i + 1 >= args.size()) return false;
        // Advances the loop's own index so that the value is not read again as an argument. The
        // next argument is taken whatever it looks like, a leading dash included.
        value = args[++i];
        return true;
    };
    const auto isOption = [](const std::string& arg, const std::string& name) {
        // The "=" is part of the prefix, so "--profiles" does not pass for "--profile".
        return arg == name || arg.rfind(name + "=", 0) == 0;
    };
    // The order of the branches below matters: those tied to one command stand before the shared
    // ones, and an option that a command does not accept falls through to a refusal. Options and
    // files may be mixed, so "download out.csv --reset" works.
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool isDownload = options.command == Command::Download;
        const bool isList = options.command == Command::List;
        const bool isWatch = options.command == Command::Watch;
        const bool isImport = options.command == Command::Import;
        const bool isSummary = options.command == Command::Summary;
        if (arg == "--help" || arg == "-h") {
            // Help after a command wins over what was read before it, though not over an earlier
            // error. Options already set stay in the result, so the caller has to look at the
            // command first.
            options.command = Command::Help;
            return options;
        } else if (arg == "--") {
            // After "--" nothing is read as an option, so a file whose name starts with a dash can
            // be given.
            positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (isSummary && isOption(arg, "--profile")) {
            if (profileGiven) return UsageError{"give --profile once"};
            profileGiven = true;
            if (!valueOf(arg, "--profile", options.profile) || options.profile.empty())
                return UsageError{"--profile needs a file"};
        } else if (isSummary && isOption(arg, "--jobs")) {
            if (jobsGiven) return UsageError{"give --jobs once"};
            jobsGiven = true;
            std::string jobs;
            // A missing value and one that is no number both end as nullopt and share one message.
            // Zero passes ParseWholeNumber and is refused separately, since reading no files at a
            // time would make no progress.
            const auto value = valueOf(arg, "--jobs", jobs) ? ParseWholeNumber(jobs, kMaxJobs) : std::nullopt;
            if (!value || *value == 0) return UsageError{"--jobs takes a number of files from 1 to 1024"};
            options.jobs = static_cast<unsigned>(*value);
        } else if (isSummary && arg == "--csv") {
            options.csv = true;
        } else if (isSummary && arg != "--json" && arg.size() > 1 && arg[0] == '-') {
            // Refuses what summary does not know before the shared branches for --device and
            // --virtual can accept it, so it must stay after summary's own options. --json is let
            // through to the shared branch further down, and a lone "-" counts as a file name.
            // Without an "=", find returns npos and substr keeps the whole argument.
            return UsageError{"summary takes no option '" + arg.substr(0, arg.find('=')) + "'"};
        } else if ((isDownload || isWatch) && arg == "--reset") {
            options.reset = true;
        } else if (isWatch && isOption(arg, "--into")) {
            if (intoGiven) return UsageError{"give --into once"};
            intoGiven = true;
            if (!valueOf(arg, "--into", options.into) || options.into.empty())
                return UsageError{"--into needs a folder"};
        } else if (isWatch && arg == "--once") {
            options.once = true;
        } else if (isWatch && isOption(arg, "--wait")) {
            std::string seconds;
            if (!valueOf(arg, "--wait", seconds)) return UsageError{"--wait needs a number of seconds"};
            // Zero is allowed, unlike for --jobs. A repeated --wait is not refused: the last value
            // counts.
            const auto value = ParseWholeNumber(seconds, kMaxWaitSeconds);
            if (!value) return UsageError{"--wait takes a whole number of seconds from 0 to 86400"};
            options.waitSeconds = *value;
            waitGiven = true;
        } else if ((isImport || isWatch) && isOption(arg, "--database")) {
            // Never quoted back: a CONNINFO may hold what was meant to stay secret.
            if (!KX470_DATABASE)
                return UsageError{"this kx470-cli was built without PostgreSQL's libpq: no --database"};
            if (databaseGiven) return UsageError{"give --database once"};
            databaseGiven = true;
            if (!valueOf(arg, "--database", options.database) || options.database.empty())
                return UsageError{"--database needs a CONNINFO (such as \"host=db.example dbname=fleet\")"};
        } else if (isImport && (arg == "--json" || arg == "--device" || arg.rfind("--device=", 0) == 0 ||
                                arg.rfind("--virtual", 0) == 0)) {
            // Must stand before the shared --json, --device and --virtual branches, which would
            // take these options for import too. The prefix "--virtual" covers --virtual=N and
            // --virtual-from as well.
            return UsageError{"import takes no option '" + arg.substr(0, arg.find('=')) + "'"};
        } else if ((isDownload || isWatch || isImport) && isOption(arg, "--profile")) {
            // The same handling as summary's --profile above, which needs a branch of its own
            // because summary's catch-all comes earlier. Keep the two alike.
            if (profileGiven) return UsageError{"give --profile once"};
            profileGiven = true;
            if (!valueOf(arg, "--profile", options.profile) || options.profile.empty())
                return UsageError{"--profile needs a file"};
        } else if (isDownload && arg == "--force") {
            options.force = true;
        } else if (isDownload && arg == "--quiet") {
            options.quiet = true;
        } else if (!isDownload && arg == "--json") {
            // Serves info, list, watch and summary; import has been turned away above.
            options.json = true;
        } else if (!isList && !isWatch && (arg == "--device" || arg.rfind("--device=", 0) == 0)) {
            // In effect for download and info: summary and import were refused earlier, and for
            // list and watch --device ends as an unknown option.
            if (deviceGiven) return UsageError{"give --device once"};
            deviceGiven = true;
            if (arg == "--device") {
                if (i + 1 >= args.size()) return UsageError{"--device needs a USB port path"};
                options.device = args[++i];
            } else {
                // "--device=" is 9 characters long.
                options.device = arg.substr(9);
            }
            // Checked here for its form, so a mistyped port is a usage error instead of a search
            // that finds no logger. Whether anything is plugged in there is not known yet.
            if (!IsUsbPortPath(options.device))
                return UsageError{"--device takes a USB port path such as 1-4.2 (kx470-cli list shows them), not '" +
                                  options.device + "'"};
        } else if (arg == "--virtual" || arg.rfind("--virtual=", 0) == 0) {
            // Both virtual options share this flag, so giving one of them twice is refused as well
            // as giving both.
            if (sourceGiven) return UsageError{"give at most one of --virtual and --virtual-from"};
            sourceGiven = true;
            // A bare --virtual keeps the default count of GeneratedRecords; "--virtual=5" is cut
            // after its 10-character prefix and sets 5, and "--virtual=" is refused because an
            // empty text is no number.
            GeneratedRecords generated;
            if (arg != "--virtual") {
                const auto count = ParseRecordCount(arg.substr(10));
                if (!count) return UsageError{"--virtual takes a record count from 0 to 65535"};
                generated.count = *count;
            }
            options.source = generated;
        } else if (arg == "--virtual-from" || arg.rfind("--virtual-from=", 0) == 0) {
            if (sourceGiven) return UsageError{"give at most one of --virtual and --virtual-from"};
            sourceGiven = true;
            std::string path;
            if (arg == "--virtual-from") {
                if (i + 1 >= args.size()) return UsageError{"--virtual-from needs a file"};
                path = args[++i];
            } else {
                path = arg.substr(15);
            }
            // Catches both an empty argument after --virtual-from and nothing after the "=", whose
            // prefix is 15 characters long.
            if (path.empty()) return UsageError{"--virtual-from needs a file"};
            options.source = RecordsFromFile{path};
        } else if (arg.size() > 1 && arg[0] == '-') {
            // For import and watch, not what follows "=": a mistyped --database=CONNINFO stays unquoted.
            const std::string shown = isImport || isWatch ? arg.substr(0, arg.find('=')) : arg;
            return UsageError{"unknown option '" + shown + "'"};
        } else {
            // A lone "-" arrives here too, which is how download is told to write the CSV to
            // standard output.
            positional.push_back(arg);
        }
    }

    // A virtual logger is not on USB: there is no port to pick it by.
    if (deviceGiven && sourceGiven)
        return UsageError{"--device picks a logger on USB; it does not go with --virtual or --virtual-from"};
    // Rules that depend on several options wait until the loop is done, so their order does not
    // matter: "--wait 3 --once" is as good as "--once --wait 3".
    if (options.command == Command::Watch) {
        if (!intoGiven) return UsageError{"watch needs --into DIR, the folder for the files"};
        if (waitGiven && !options.once) return UsageError{"--wait goes with --once"};
    }
    if (options.command == Command::Summary) {
        if (options.json && options.csv) return UsageError{"give one of --json and --csv"};
        if (positional.empty()) return UsageError{"summary needs a FILE or DIR to summarise"};
        options.inputs = std::move(positional);
        // Returns at once because the inputs have been moved out; positional must not be examined
        // after this.
        return options;
    }
    if (options.command == Command::Import) {
        if (!databaseGiven) return UsageError{"import needs --database CONNINFO, the database to store into"};
        if (positional.empty()) return UsageError{"import needs a FILE or DIR to store"};
        // The moved-from vector is not looked at again, since the remaining tests are else
        // branches of this one.
        options.inputs = std::move(positional);
    } else if (options.command == Command::Download) {
        // Also refuses two names, so an unquoted path with a space in it is an error and not a
        // download to its first half.
        if (positional.size() != 1) return UsageError{"download needs exactly one OUTPUT file"};
        options.output = positional[0];
    } else if (!positional.empty()) {
        // Left for info, list and watch, which take no positional arguments; watch names its
        // folder with --into.
        return UsageError{first + " takes no file"};
    }
    return options;
}

}  // namespace kx470::cli
