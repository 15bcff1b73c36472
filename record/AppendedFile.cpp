#include "AppendedFile.h"

#include "FileError.h"

#include <QFile>
#include <QStringEncoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr qsizetype keptRoom = 1 << 16;

// The end a file's last line still needs: none after LF, LF after a lone CR, else CR LF.
const char *missingLineEnd(const QByteArray &path, off_t size)
{
    if (size <= 0)
        return "";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "";
    char last = '\n';
    const bool read = ::pread(fd, &last, 1, size - 1) == 1;
    ::close(fd);
    if (!read || last == '\n')
        return "";
    return last == '\r' ? "\n" : "\r\n";
}

} // namespace

AppendedFile::AppendedFile(const QString &fileName) : fileName_(fileName), path_(QFile::encodeName(fileName)) {}

AppendedFile::AppendedFile(AppendedFile &&other) noexcept
    : fileName_(std::move(other.fileName_)), path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)),
      found_(other.found_), lineEndFirst_(other.lineEndFirst_), left_(other.left_)
{
}

AppendedFile &AppendedFile::operator=(AppendedFile &&other) noexcept
{
    if (this != &other) {
        close();
        fileName_ = std::move(other.fileName_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        found_ = other.found_;
        lineEndFirst_ = other.lineEndFirst_;
        left_ = other.left_;
    }
    return *this;
}

AppendedFile::~AppendedFile()
{
    close();
}

void AppendedFile::close()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

bool AppendedFile::open()
{
    close();
    // Same permissions as a file the window creates: all may read and write, less the umask.
    fd_ = ::open(path_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        const int error = errno;
        const bool existed = ::access(path_.constData(), F_OK) == 0;
        throw FileError(existed ? QStringLiteral("open") : QStringLiteral("create"), fileName_,
                        qt_error_string(error));
    }
    struct stat status;
    if (::fstat(fd_, &status) != 0) {
        const int error = errno;
        close();
        throw FileError(QStringLiteral("open"), fileName_, qt_error_string(error));
    }
    found_ = {status.st_dev, status.st_ino, status.st_size};
    const bool asLeft = left_ && left_->device == found_.device && left_->inode == found_.inode &&
                        left_->size == found_.size;
    // Only a file that changed behind our back may end in half a line.
    lineEndFirst_ = asLeft ? "" : missingLineEnd(path_, found_.size);
    return found_.size == 0;
}

void AppendedFile::write(QStringView text)
{
    if (fd_ < 0)
        open();
    if (text.isEmpty()) {
        close();
        return;
    }
    // One buffer that keeps its room: no allocation a sample.
    static thread_local QByteArray bytes;
    QStringEncoder encode(QStringConverter::System);
    const qsizetype lineEndSize = qsizetype(std::strlen(lineEndFirst_));
    bytes.resize(lineEndSize + encode.requiredSpace(text.size()));
    std::memcpy(bytes.data(), lineEndFirst_, size_t(lineEndSize));
    char *end = encode.appendToBuffer(bytes.data() + lineEndSize, text);
    const qsizetype size = end - bytes.constData();
    for (qsizetype done = 0; done < size;) {
        // A write cut short reports no reason; the next one for the rest gives the system's.
        const ssize_t written = ::write(fd_, bytes.constData() + done, size_t(size - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const QString reason = qt_error_string(written < 0 ? errno : ENOSPC);
            // Half a line on disk would be glued to the retry's first line.
            if (done > 0)
                (void)::ftruncate(fd_, found_.size);
            close();
            left_.reset();
            throw FileError(QStringLiteral("write"), fileName_, reason);
        }
        done += written;
    }
    // The lines kept through a long outage need not stay in memory once written.
    if (bytes.capacity() > keptRoom)
        bytes = QByteArray();
    close();
    left_ = State{found_.device, found_.inode, found_.size + off_t(size)};
}
