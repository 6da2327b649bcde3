/*
 * Obtains the key of the protected area, from the desktop's secret store when it answers in time
 * and otherwise from a key file. Obtain starts libsodium, tries FromSecretService and falls back
 * to FromKeyFile, which has PrivateFolder choose the folder and then loops: read the file, move an
 * unusable one aside, or make a new one and read it back. Both places hold the key as hex text,
 * written by Encode and checked by Decode. Trouble tells the caller whether a key file was
 * replaced or no key could be had.
 */
#include "platform/store/ProtectedAreaKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include <libsecret/secret.h>
#include <sodium.h>

#include "platform/app/Log.h"

namespace velquin::platform {

namespace fs = std::filesystem;

namespace {

void Warn(const std::string& text) { GetLog().Write("\nDEVELOPER WARNING: Preferences: " + text); }

const SecretSchema* Schema()
{
    static const SecretSchema schema = { "org.velquin.ProtectedArea",
                                         SECRET_SCHEMA_NONE,
                                         { { "data-folder", SECRET_SCHEMA_ATTRIBUTE_STRING },
                                           { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING } },
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr };
    return &schema;
}

std::string Encode(const ProtectedAreaKey::Bytes& key)
{
    // sodium_bin2hex also writes a closing zero, hence the extra character that is dropped again
    // below: the bytes 0a ff need a buffer of 5 and give "0aff".
    std::string hex(2 * key.size() + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), key.data(), key.size());
    hex.pop_back();
    return hex;
}

// Accepts exactly two hex digits for each key byte, after dropping line ends; a shorter, longer or
// non-hex text gives nothing, never a partly filled key.
std::optional<ProtectedAreaKey::Bytes> Decode(std::string_view hex)
{
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r'))
        hex.remove_suffix(1);
    ProtectedAreaKey::Bytes key {};
    std::size_t length = 0;
    if (hex.size() != 2 * key.size() ||
        sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &length, nullptr) != 0 ||
        length != key.size())
        return std::nullopt;
    return key;
}

ProtectedAreaKey::Bytes NewKey()
{
    ProtectedAreaKey::Bytes key {};
    randombytes_buf(key.data(), key.size());
    return key;
}

// Looks the key up, or stores a new one; runs on a thread of its own so that the caller can stop
// waiting. Returns the hex text, or "" when the store did not give one.
std::string SecretServiceKey(const std::string& keyName, GCancellable* cancellable)
{
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), cancellable, &error, "data-folder", keyName.c_str(), nullptr);
    // A failed lookup ends here instead of storing a new key, since an existing one may be there
    // but out of reach. No error and no result means that the store has no such entry.
    if (error) {
        g_error_free(error);
        return {};
    }
    if (found) {
        std::string hex(found);
        secret_password_free(found);
        return hex;
    }
    const std::string hex = Encode(NewKey());
    const gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "Velquin protected preferences",
                                                       hex.c_str(), cancellable, &error, "data-folder",
                                                       keyName.c_str(), nullptr);
    if (error)
        g_error_free(error);
    // The new key counts only once the store has kept it; otherwise values sealed with it could
    // not be opened in the next run.
    return stored ? hex : std::string {};
}

} // namespace

// A variable that is set but empty counts as unset. With neither variable the path is empty, which
// FromKeyFile reports as unavailable.
fs::path ProtectedAreaKey::DefaultConfigFolder()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return fs::path(xdg) / "velquin";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config/velquin";
    return {};
}

std::optional<ProtectedAreaKey::Bytes> ProtectedAreaKey::Obtain(const Options& options, Trouble* trouble)
{
    if (trouble)
        *trouble = Trouble::None;
    // libsodium must be started before NewKey draws random bytes. A repeated start returns 1, so
    // only a negative result is a failure.
    if (sodium_init() < 0) {
        Warn("libsodium cannot start; the protected area is not available.");
        if (trouble)
            *trouble = Trouble::Unavailable;
        return std::nullopt;
    }
    if (options.useSecretService)
        if (auto key = FromSecretService(options))
            return key;
    return FromKeyFile(options.configFolder, trouble);
}

std::optional<ProtectedAreaKey::Bytes> ProtectedAreaKey::FromSecretService(const Options& options)
{
    // Without a session bus there is no secret store to ask (and none to start).
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus)
        return std::nullopt;
    GCancellable* cancellable = g_cancellable_new();
    // The promise is shared with the thread, which may still set its answer after this method has
    // timed out and returned.
    auto result = std::make_shared<std::promise<std::string>>();
    std::future<std::string> answer = result->get_future();
    // This second reference belongs to the thread, and each side releases its own; the key name is
    // copied for the same reason.
    g_object_ref(cancellable);
    std::thread([result, cancellable, name = options.keyName] {
        result->set_value(SecretServiceKey(name, cancellable));
        g_object_unref(cancellable);
    }).detach();
    // The duration counts seconds, so a timeout of 0.5 waits half a second.
    const auto wait = std::chrono::duration<double>(options.secretServiceTimeout);
    std::optional<Bytes> key;
    if (answer.wait_for(wait) == std::future_status::ready) {
        // An empty or malformed answer decodes to nothing, and Obtain then goes on to the key
        // file.
        key = Decode(answer.get());
    } else {
        // The lookup goes on alone and ends soon after the cancel; its answer is dropped.
        g_cancellable_cancel(cancellable);
    }
    g_object_unref(cancellable);
    return key;
}

// Returns the folder that may hold the key: the given one, a per-user folder inside it when it is
// shared, or an empty path after a failure.
fs::path ProtectedAreaKey::PrivateFolder(const fs::path& folder)
{
    struct stat st { };
    if (::stat(folder.c_str(), &st) != 0) {
        std::error_code ec;
        fs::create_directories(folder.parent_path(), ec);
        // Only the last folder is made with mode 0700; EEXIST means that another process made it
        // first, and the stat below then examines what is there.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            Warn("the config folder " + folder.string() + " cannot be made: " + std::strerror(errno) + ".");
            return {};
        }
        if (::stat(folder.c_str(), &st) != 0)
            return {};
    }
    if (!S_ISDIR(st.st_mode)) {
        Warn("the config folder " + folder.string() + " is not a folder.");
        return {};
    }
    // A folder of this user that nobody else may write to holds the key as it is; its mode is
    // the user's choice and left alone.
    if (st.st_uid == ::getuid() && (st.st_mode & 022) == 0)
        return folder;
    // A shared folder (another user's, or one others may write to, as /tmp): a folder of our own
    // inside it, which must be a real folder of this user that nobody else can enter.
    const fs::path own = folder / ("velquin-" + std::to_string(::getuid()));
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        Warn("the config folder " + folder.string() + " is shared and no folder of our own can be made in it (" +
             std::strerror(errno) + ").");
        return {};
    }
    // lstat does not follow a symbolic link, so a link under this name fails the folder test. Any
    // permission bit for group or others also rejects it: 0700 passes, 0750 does not.
    if (::lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        Warn("the config folder " + folder.string() + " is shared, and " + own.string() +
             " is not a private folder of this user; it is not used.");
        return {};
    }
    return own;
}

// Renames an unusable key file instead of deleting it, so its contents are kept. The clock count
// in the name keeps earlier damaged files from being overwritten. After false the file is still in
// place and the caller must give up.
bool ProtectedAreaKey::MoveAside(const fs::path& file, const std::string& why)
{
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    const fs::path aside = file.string() + ".damaged-" + std::to_string(stamp);
    if (::rename(file.c_str(), aside.c_str()) != 0) {
        Warn("the key file " + file.string() + " " + why + " and cannot be moved aside (" + std::strerror(errno) +
             "); the protected area is not available, so a sign-in is not remembered.");
        return false;
    }
    Warn("the key file " + file.string() + " " + why + "; it is moved to " + aside.string() +
         " and a new key is made. Sign-ins remembered with the old key are forgotten.");
    return true;
}

std::optional<ProtectedAreaKey::Bytes> ProtectedAreaKey::FromKeyFile(const fs::path& given, Trouble* trouble)
{
    const auto unavailable = [trouble]() -> std::optional<Bytes> {
        if (trouble)
            *trouble = Trouble::Unavailable;
        return std::nullopt;
    };
    if (given.empty()) {
        Warn("no config folder for the key (set XDG_CONFIG_HOME or --config-dir); the protected area is not "
             "available, so a sign-in is not remembered.");
        return unavailable();
    }
    const fs::path folder = PrivateFolder(given);
    if (folder.empty()) {
        Warn("the protected area is not available, so a sign-in is not remembered.");
        return unavailable();
    }
    const fs::path file = folder / kKeyFileName;

    // Three rounds cover the longest normal course: move a bad file aside, make and link a new
    // one, read it back. A first run needs two.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps the open from
        // hanging on a named pipe.
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st { };
            // Room for the hex digits and a line end of two characters; further digits overfill
            // the expected length and make Decode refuse the text.
            std::string text(2 * kBytes + 2, '\0');
            // The checks use the open descriptor, so they concern the very file that is read, even
            // if the name is changed meanwhile.
            const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
            const bool ours = regular && st.st_uid == ::getuid();
            if (ours && (st.st_mode & 077) != 0) {
                Warn("the key file " + file.string() + " was readable by others; it is now readable by its owner only.");
                ::fchmod(fd, 0600);
            }
            const ssize_t n = ours ? ::read(fd, text.data(), text.size()) : -1;
            ::close(fd);
            if (auto key = n > 0 ? Decode(std::string_view(text.data(), static_cast<std::size_t>(n))) : std::nullopt)
                return key;
            const std::string why = !regular ? "is not a file"
                                    : !ours  ? "belongs to another user"
                                    : n == 0 ? "is empty"
                                             : "is damaged";
            if (!MoveAside(file, why))
                return unavailable();
            // Set only after the move succeeded; if a later round fails, unavailable() overwrites
            // it.
            if (trouble)
                *trouble = Trouble::Replaced;
            continue;
        }
        // A missing file is the normal first run and goes on to creation below; any other error
        // means that something unusable holds the name.
        if (errno != ENOENT) {
            const std::string why = errno == ELOOP ? "is a symbolic link" : std::string("cannot be read (") + std::strerror(errno) + ")";
            if (!MoveAside(file, why))
                return unavailable();
            if (trouble)
                *trouble = Trouble::Replaced;
            continue;
        }
        // Made aside and linked into place, so that a second process never reads half a key.
        const fs::path temporary = folder / (std::string(kKeyFileName) + ".new-" + std::to_string(::getpid()));
        const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0)
            break;
        const std::string hex = Encode(NewKey()) + "\n";
        // The data is flushed to disk before the link gives it the final name, so that name does
        // not stand for unwritten contents.
        const bool written = ::write(out, hex.data(), hex.size()) == static_cast<ssize_t>(hex.size()) && ::fsync(out) == 0;
        ::close(out);
        // link fails when the name exists, where rename would replace it, so of two processes
        // starting together the first one's key stays.
        const bool linked = written && ::link(temporary.c_str(), file.c_str()) == 0;
        // Saved here because the unlink below may change errno.
        const int linkError = errno;
        ::unlink(temporary.c_str());
        // Losing the race with EEXIST is no failure, since the next round reads the other
        // process's key; a failed write or any other link error ends the loop.
        if (!linked && (!written || linkError != EEXIST))
            break;
        // Read back what is in place now (ours, or the one another process linked first).
    }
    Warn("the key file " + file.string() + " cannot be made or read; the protected area is not available, so a "
                                           "sign-in is not remembered.");
    return unavailable();
}

} // namespace velquin::platform
