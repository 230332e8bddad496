#!/usr/bin/python3
"""Checks the rules of the source tree that the compiler lets pass.

The layers point one way: the layers below the application (core, engine, plugins, kit, backend) know nothing of
it; inside app/ the data services know no widgets, shared widgets know no feature, a feature reaches another only
through the routes beneath them, and the shell composes the features from above. The application sets no style
sheet of its own (the kit's style draws every widget), each feature keeps its sizes in a style header of its own,
no name of ours is one the language reserves for its implementation (a leading underscore), and each logging
category is defined once and silent by default. With a library
path it also checks that the data library was linked without Qt Widgets.

Usage: check_layout.py SOURCE_ROOT [DATA_LIBRARY]
"""
import pathlib
import re
import subprocess
import sys

FEATURES = {"login", "recording", "result", "library", "assistant", "learning", "organiser", "account", "update"}
BELOW_APP = ("core", "engine", "plugins", "kit", "backend")
# The widget-free part of the engine: the channels and the plugin registry.
CHANNEL_HEADERS = {"engine/messenger.h", "engine/method_channel.h", "engine/method_codec.h", "engine/plugin_registry.h"}
QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ANGLED = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)
# Our own code, for the names it declares.
OURS = ("app", "core", "engine", "plugins", "kit", "backend", "host", "fakes", "devstack", "tools", "bench", "tests")
# Names of the platforms' own libraries that our code calls; they are the implementation's, so theirs to spell.
PLATFORM_NAMES = {"_WIN32", "_WIN64", "_MSC_VER", "_exit", "_fileno", "_dup2", "_wfopen", "_SC_CLK_TCK"}
LEADING_UNDERSCORE = re.compile(r"(?<!\w)_[A-Za-z]\w*")
STRING_OR_COMMENT = re.compile(r"""R"(?P<d>[^(\s]*)\(.*?\)(?P=d)"|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'|//[^\n]*|/\*.*?\*/""",
                               re.S)
CATEGORY = re.compile(r'Q_LOGGING_CATEGORY\(\s*\w+\s*,\s*"([^"]+)"\s*(?:,\s*(\w+))?\s*\)')
WIDGET_HEADER = re.compile(r"^(QtWidgets/|Q(Widget|Abstract\w*|Application|Dialog|Label|Layout|[HV]BoxLayout|"
                           r"StackedWidget|StackedLayout|ScrollArea|PushButton|LineEdit|FileDialog|MainWindow)$)")


def area_of(rel: pathlib.PurePosixPath) -> str:
    """The layer a file under app/ belongs to: data, theme, ui, shell, a feature, or top."""
    parts = rel.parts
    if len(parts) == 2:
        return "top"
    return parts[1]


def allowed(area: str, include: str) -> bool:
    if not include.startswith("app/"):
        return True
    target = pathlib.PurePosixPath(include)
    if len(target.parts) < 3:
        return area == "top"
    to = target.parts[1]
    if area == "top":
        return True
    if area == "data":
        return to == "data"
    if area in ("ui", "theme"):
        return to in ("data", "ui", "theme")
    if area == "routes":
        return to in ("data", "routes")
    if area == "shell":
        return to in ("data", "ui", "theme", "routes", "shell") or to in FEATURES
    if area in FEATURES:
        return to in ("data", "ui", "theme", "routes", area)
    return False


def code_only(text: str) -> str:
    """The text without its comments and literals, which may hold any word."""
    return STRING_OR_COMMENT.sub(" ", text)


def style_faults(root: pathlib.Path) -> list:
    faults = []
    for path in sorted(root.glob("app/**/*")):
        if path.suffix in (".h", ".cpp") and "setStyleSheet" in code_only(path.read_text(encoding="utf-8")):
            faults.append(f"{path.relative_to(root)}: the application sets no style sheet of its own")
    for feature in sorted(FEATURES):
        if not list((root / "app" / feature).glob("*_style.h")):
            faults.append(f"app/{feature}: no style header (*_style.h) holds the feature's sizes")
    return faults


def name_faults(root: pathlib.Path) -> list:
    faults = []
    for top in OURS:
        for path in sorted((root / top).glob("**/*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            names = set(LEADING_UNDERSCORE.findall(code_only(path.read_text(encoding="utf-8")))) - PLATFORM_NAMES
            for name in sorted(names):
                faults.append(f"{path.relative_to(root)}: '{name}' begins with an underscore")
    return faults


def category_faults(root: pathlib.Path) -> list:
    faults = []
    seen = {}
    for top in OURS:
        for path in sorted((root / top).glob("**/*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            rel = path.relative_to(root)
            for name, level in CATEGORY.findall(path.read_text(encoding="utf-8")):
                if name in seen:
                    faults.append(f"{rel}: category {name} is defined again (first in {seen[name]})")
                seen.setdefault(name, rel)
                if level != "QtCriticalMsg":
                    faults.append(f"{rel}: category {name} is not silent by default")
    return faults


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    faults = style_faults(root) + name_faults(root) + category_faults(root)
    for path in sorted(root.glob("app/**/*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = pathlib.PurePosixPath(path.relative_to(root).as_posix())
        area = area_of(rel)
        text = path.read_text(encoding="utf-8")
        if area not in ("top", "data", "theme", "ui", "routes", "shell") and area not in FEATURES:
            faults.append(f"{rel}: folder '{area}' is neither a layer nor a feature")
        for inc in QUOTED.findall(text):
            if not allowed(area, inc):
                faults.append(f"{rel}: {area} must not include {inc}")
            if area == "data" and (inc.startswith("kit/") or
                                   (inc.startswith("engine/") and inc not in CHANNEL_HEADERS)):
                faults.append(f"{rel}: the data services must not include {inc}")
        if area == "data":
            for inc in ANGLED.findall(text):
                if WIDGET_HEADER.match(inc):
                    faults.append(f"{rel}: the data services must not include <{inc}>")
    for below in BELOW_APP:
        for path in sorted((root / below).glob("**/*")):
            if path.suffix in (".h", ".cpp"):
                for inc in QUOTED.findall(path.read_text(encoding="utf-8")):
                    if inc.startswith("app/"):
                        faults.append(f"{path.relative_to(root)}: {below} must not include {inc}")
    if len(sys.argv) > 2:
        dynamic = subprocess.run(["readelf", "-d", sys.argv[2]], capture_output=True, text=True, check=True).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
        if not needed:
            faults.append(f"{sys.argv[2]}: no dynamic section read")
        faults += [f"{sys.argv[2]}: links {lib}" for lib in needed if "Widgets" in lib or "kv_kit" in lib]
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
