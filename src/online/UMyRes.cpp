#include "online/UMyRes.h"

#include "online/ProgramFolder.h"
#include "online/UserMessages.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <elf.h>

using namespace yx::online;

std::unique_ptr<yx::online::CompanionLibrary>
yx::online::CompanionLibrary::Load(const QString& path, QString* error) {
    // RTLD_NOW: a library with unresolved symbols fails here instead of aborting at a later call.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* why = ::dlerror();
            *error = why ? QString::fromLocal8Bit(why) : QStringLiteral("cannot load ") + path;
        }
        return nullptr;
    }
    return std::unique_ptr<CompanionLibrary>(new CompanionLibrary(handle));
}

yx::online::CompanionLibrary::~CompanionLibrary() {
    ::dlclose(handle_);
}

void* yx::online::CompanionLibrary::Export(const char* name) const {
    return ::dlsym(handle_, name);
}

QString yx::online::CompanionLibraryPath() {
    return ProgramFileForRead(QLatin1String(kLibraryFileName));
}

QString yx::online::CompanionLibraryWritePath() {
    return ProgramFileForWrite(QLatin1String(kLibraryFileName));
}

bool yx::online::CompanionLibraryExists() {
    return QFileInfo(CompanionLibraryPath()).isFile();
}

std::optional<QString> yx::online::ReadLibraryText(const char* name) {
    const QString path = CompanionLibraryPath();
    if (!QFileInfo(path).isFile()) return std::nullopt;
    const auto library = CompanionLibrary::Load(path);
    if (!library) return std::nullopt;
    using TextExport = const char* (*)();
    const auto call = reinterpret_cast<TextExport>(library->Export(name));
    if (!call) return std::nullopt;
    // Copied while the library is still loaded: it owns the memory.
    const char* text = call();
    return text ? QString::fromLocal8Bit(text) : QString();
}

QString yx::online::ReadLibraryVersionText() {
    return ReadLibraryText("GetVersion").value_or(QStringLiteral("1"));
}

void RunResourceStartup() {
    const QString path = CompanionLibraryPath();
    if (!QFileInfo(path).isFile()) return;
    const auto library = CompanionLibrary::Load(path);
    if (!library) return;
    using HookExport = void (*)();
    if (const auto hook = reinterpret_cast<HookExport>(library->Export("DealDfWebAddrInfo")))
        hook();
}

namespace {

// The ELF identification and machine this process was built for.
bool elfHeaderMatches(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(sizeof(Elf64_Ehdr));
    if (head.size() < EI_NIDENT || !head.startsWith(QByteArray(ELFMAG, SELFMAG))) return false;
    const int wantClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    if (quint8(head[EI_CLASS]) != wantClass) return false;
    if (head.size() < EI_NIDENT + 2) return false;
    const bool little = quint8(head[EI_DATA]) == ELFDATA2LSB;
    if (little != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)) return false;
    const quint8 a = quint8(head[EI_NIDENT]);
    const quint8 b = quint8(head[EI_NIDENT + 1]);
    const quint16 type = little ? quint16(a | (b << 8)) : quint16((a << 8) | b);
    return type == ET_DYN;
}

} // namespace

QString yx::online::CheckLibraryFile(const QString& path) {
    // A server may answer with an error page and status 200; such a file must not replace a
    // working library. The header test is cheap; the trial load catches the rest (wrong
    // machine, truncated file, unresolved symbols). A library that loads but lacks an export
    // would take the games menu or the start-up hook away, so it is refused as well.
    if (!elfHeaderMatches(path)) return kBadLibraryMessage;
    const auto library = CompanionLibrary::Load(path);
    if (!library) return kBadLibraryMessage;
    for (const char* name : kLibraryExports)
        if (!library->Export(name)) return kBadLibraryMessage;
    return {};
}
