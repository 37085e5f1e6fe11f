#pragma once

#include <QString>

/// A file that takes the place of another only once it is complete, and has no name of its own before: a
/// process that dies meanwhile leaves nothing behind. It takes the other's name through a temporary name
/// beside it, "TARGET.copy-" and a random part, for a moment; where the file system has no unnamed files, it
/// has such a name from the start. A process that dies while its copy is so named leaves the copy beside the
/// target, which is whole: nothing removes it, since a file of that name may as well be the user's. One
/// thread.
class UnnamedFile {
public:
    /// On the file system of `target`, which it is to replace.
    explicit UnnamedFile(const QString& target);
    ~UnnamedFile();
    Q_DISABLE_COPY_MOVE(UnnamedFile)

    bool isOpen() const { return m_descriptor >= 0; }

    /// A name by which it can be opened again, to be written and read, while this object lives.
    QString path() const;

    /// Writes it out to the disk, gives it the target's permissions, and puts it in the target's place in one
    /// step, so that the target's name always stands for one whole file. Returns false, and leaves the target
    /// as it was, when that can't be done, and logs why.
    bool replaceTarget();

private:
    bool giveTemporaryName();

    const QString m_target;
    int m_descriptor = -1;
    QString m_temporaryName; ///< Empty while the file has no name.
};
