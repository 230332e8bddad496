/*
 * Rethrows a captured exception to pick its text by type; a null pointer or any other type gets
 * the fixed text.
 */
#include "core/error.h"

namespace core {

QString errorText(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const Error& err) {
        return err.message();
    } catch (const std::exception& err) {
        return QString::fromUtf8(err.what());
    } catch (...) {
    }
    return QStringLiteral("Неизвестная ошибка");
}

}  // namespace core
