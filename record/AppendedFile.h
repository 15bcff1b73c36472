#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <sys/types.h>

// A file the recorder appends to after every sample without holding it open in between (a
// labelled slot may have hundreds of files). It remembers the file as it left it (device,
// inode, size), so the usual append is an open, an fstat, a write and a close. A file that is
// not as it was left (the first time, moved away or truncated by someone else, written by
// another program) is looked at again: a missing one is created, and one whose last line
// lacks its end gets that end before the new lines.
class AppendedFile {
public:
    explicit AppendedFile(const QString &fileName = {});
    AppendedFile(AppendedFile &&other) noexcept;
    AppendedFile &operator=(AppendedFile &&other) noexcept;
    AppendedFile(const AppendedFile &) = delete;
    AppendedFile &operator=(const AppendedFile &) = delete;
    // Closes a file opened but not written (the caller's text could not be made).
    ~AppendedFile();

    const QString &fileName() const { return fileName_; }

    // Opens the file for appending, creating it; true when it is new or empty, so the text
    // written next starts with the header line. Raises FileError.
    bool open();
    // Writes the text in the system's narrow encoding after the file's last line, then closes
    // the file. A write that fails leaves the file as it was before it, so the lines on disk
    // stay whole and the caller keeps its text for the next try. Raises FileError.
    void write(QStringView text);

private:
    struct State {
        dev_t device;
        ino_t inode;
        off_t size;
    };

    void close();

    QString fileName_;
    QByteArray path_;
    int fd_ = -1;
    // The open file as found, and the end of its unfinished last line to write first.
    State found_{};
    const char *lineEndFirst_ = "";
    // The file as the last write left it.
    std::optional<State> left_;
};
