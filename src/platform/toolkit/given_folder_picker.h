#pragma once

#include "platform/toolkit/folder_picker.h"

// Answers every question with the folder it was given (nothing stands for a
// cancel), on a later turn of the event loop as a dialog would.
class GivenFolderPicker : public FolderPicker {
public:
    explicit GivenFolderPicker(std::optional<std::string> answer);

    void setAnswer(std::optional<std::string> answer) { m_answer = std::move(answer); }
    int questions() const { return m_questions; }

    QCoro::Task<std::optional<std::string>> pickFolder() override;

private:
    std::optional<std::string> m_answer;
    int m_questions = 0;
};
