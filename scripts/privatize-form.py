#!/usr/bin/env python3
"""Makes a window's generated form a private member, mechanically (used for the record, plot,
export, settings and parameter windows; meant for the main window next).

  privatize-form.py window CLASS UI HEADER SOURCE
      `class X : public Base, public Ui::X` becomes `class X : public Base` holding
      `std::unique_ptr<Ui::X> Form` (forward-declared Ui::X, destructor defined in SOURCE),
      and every bare use of a control in SOURCE becomes Form->Name.
  privatize-form.py controls CLASS UI
      prints the struct for tests/support/FormControls.h (controls found by object name).
  privatize-form.py callers UI FILE... [--skip EXPR]
      rewrites E->Name / E.Name (Name a control of UI) to Controls(*E).Name / Controls(E).Name
      in the files (tests, benches). Check each hit: a control name that another window
      shares is rewritten too; --skip leaves uses through the expression EXPR alone.

Then: forward-declare in HEADER the widget classes it names that came with the form (for the
main window: QComboBox, QLineEdit, TUpDown; with them its .cpp compiles as converted), move
controls used in inline header functions into SOURCE, replace uses outside tests
(app code, benches) with findChild or a public function, `git clang-format` the long lines,
build, and run the tests."""
import re
import sys


def controls(ui):
    text = open(ui).read()
    widgets = re.findall(r'<widget class="(\w+)" name="(\w+)"', text)[1:]
    actions = [("QAction", a) for a in re.findall(r'<action name="(\w+)"', text)]
    return widgets + actions


def window(cls, ui, header, source):
    names = [n for _, n in controls(ui)]
    h = open(header).read()
    h = h.replace(f'#include "ui_{cls}.h"\n', '')
    h = h.replace(f', public Ui::{cls} {{', ' {')
    m = re.search(rf'((?://[^\n]*\n)*)class {cls} : ', h)
    h = h[:m.start()] + f'namespace Ui {{\nclass {cls};\n}}\n\n' + h[m.start():]
    if '#include <memory>' not in h:
        h = re.sub(r'(#include <[^\n]*>\n)(?!#include <)', r'\1#include <memory>\n', h, count=1)
    has_destructor = f'~{cls}()' in h
    if not has_destructor:
        m = re.search(rf'\n(    (?:explicit )?{cls}\([^;]*\);\n)', h)
        h = h[:m.end()] + f'    ~{cls}() override;\n' + h[m.end():]
    member = f'    std::unique_ptr<Ui::{cls}> Form;\n'
    if '\nprivate:\n' in h:
        h = h.replace('\nprivate:\n', '\nprivate:\n' + member, 1)
    else:
        k = h.rindex('\n};')
        h = h[:k] + '\n\nprivate:\n' + member.rstrip('\n') + h[k:]
    open(header, 'w').write(h)

    s = open(source).read()
    s = s.replace(f'#include "{header}"\n', f'#include "{header}"\n#include "ui_{cls}.h"\n', 1)
    s = s.replace('    setupUi(this);', '    Form->setupUi(this);')
    s = re.sub(r'(?<![\w.>:"])(' + '|'.join(names) + r')\b(?!")', r'Form->\1', s)
    # The form is made before the body runs, by the constructor that initialises the base (a
    # delegating one takes no other initialiser).
    for m in re.finditer(rf'{cls}::{cls}\([^)]*\)\s*:\s*(\w+)\([^)]*\)', s):
        if m.group(1) != cls:
            break
    s = s[:m.end()] + f', Form(std::make_unique<Ui::{cls}>())' + s[m.end():]
    if not has_destructor:
        body_end = s.index('\n}\n', m.end()) + 3
        s = s[:body_end] + f'\n{cls}::~{cls}() = default;\n' + s[body_end:]
    open(source, 'w').write(s)


def struct(cls, ui):
    name = cls[1:] + 'Controls'
    lines = [f'struct {name} {{', '    const QWidget& W;']
    lines += [f'    {c}* {n} = Control<{c}>(W, "{n}");' for c, n in controls(ui)]
    lines += ['};', '', f'inline {name} Controls(const {cls}& w)', '{', '    return {w};', '}']
    print('\n'.join(lines))


def callers(ui, files, skip):
    names = sorted({n for _, n in controls(ui)})
    pat = re.compile(r'((?<![\w.>])\w+(?:\(\))?(?:(?:->|\.)\w+\(\))*)(->|\.)('
                     + '|'.join(names) + r')\b')

    def rewrite(m):
        expr, op, name = m.groups()
        if expr in skip:
            return m.group(0)
        return f"Controls({'*' if op == '->' else ''}{expr}).{name}"

    for f in files:
        s = open(f).read()
        t = pat.sub(rewrite, s)
        if t != s:
            if '"tests/support/FormControls.h"' not in t and '/tests/' in '/' + f:
                last = list(re.finditer(r'#include "[^"]+"\n', t))[-1]
                t = t[:last.end()] + '#include "tests/support/FormControls.h"\n' + t[last.end():]
            open(f, 'w').write(t)
            print(f)


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == 'window':
        window(*args)
    elif cmd == 'controls':
        struct(*args)
    elif cmd == 'callers':
        skip = set()
        if '--skip' in args:
            i = args.index('--skip')
            skip = set(args[i + 1:])
            args = args[:i]
        callers(args[0], args[1:], skip)
    else:
        sys.exit(__doc__)
