#pragma once
// The file-selection plugin for tests and the screenshot tool: no dialog; each call keeps its options and answers
// at once with what the test set (none: the user cancelled).
#include "plugins/file_selector.h"

#include <QList>

namespace plugins {

class FakeFileSelector : public FileSelector {
public:
    QCoro::Task<std::optional<QStringList>> openFiles(OpenFileOptions options) override {
        opened.append(std::move(options));
        const std::optional<QStringList> answer = openAnswer;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> saveFile(SaveFileOptions options) override {
        saved.append(std::move(options));
        const std::optional<QString> answer = saveAnswer;
        co_return answer;
    }

    std::optional<QStringList> openAnswer;
    std::optional<QString> saveAnswer;
    QList<OpenFileOptions> opened;  // every open dialog asked for, in order
    QList<SaveFileOptions> saved;   // every save dialog asked for, in order
};

}  // namespace plugins
