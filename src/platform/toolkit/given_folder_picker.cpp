#include "platform/toolkit/given_folder_picker.h"

#include <chrono>

#include <qcoro/qcorotimer.h>

GivenFolderPicker::GivenFolderPicker(std::optional<std::string> answer)
    : m_answer(std::move(answer))
{
}

QCoro::Task<std::optional<std::string>> GivenFolderPicker::pickFolder()
{
    ++m_questions;
    const std::optional<std::string> answer = m_answer;
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return answer;
}
