#pragma once
// The file revealer for tests and the screenshot tool: keeps the paths it was asked to show and answers as the
// test sets.
#include "plugins/file_revealer.h"

#include <QStringList>

namespace plugins {

class FakeFileRevealer : public FileRevealer {
public:
    QCoro::Task<bool> reveal(QString path) override {
        paths.append(std::move(path));
        co_return shown;
    }

    // False: the desktop could show neither the file nor its folder.
    bool shown = true;
    QStringList paths;  // in order
};

}  // namespace plugins
