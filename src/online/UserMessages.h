#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace yx::online {

// Modal messages of the online services. They are always shown on the GUI thread: a call from
// the GUI thread shows the message before it returns; a call from another thread hands the
// message to the GUI thread and returns without waiting for it.
enum class MessageKind { Information, Error };

using MessageSink = std::function<void(MessageKind, const QString&)>;

void ShowUserMessage(MessageKind kind, const QString& text);

// Replaces the message box with another display (an embedding host, tests); an empty sink
// restores the message box. The sink is called on the GUI thread.
void SetMessageSink(MessageSink sink);

// The window the message boxes belong to (modal to it, over it, on top when it is); without
// one, the active or main window when the box opens. Call on the GUI thread.
void SetMessageOwner(QWidget* owner);

bool OnGuiThread();

// Fixed texts.
inline const QString kNetworkMessage = QStringLiteral("网络不通，请检查网络是否已经连通。");
inline const QString kUpdatedMessage = QStringLiteral("最新补丁已更新。");
inline const QString kBadLibraryMessage = QStringLiteral("下载的补丁文件无效，已保留原有的补丁。");

} // namespace yx::online
