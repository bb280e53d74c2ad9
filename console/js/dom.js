// Building the page. Everything that came from the recorder or the user is
// set as text or as a property, never parsed as HTML.

// h('tag', {attr: value, onclick: fn, class: 'x'}, child, ...): children are
// nodes or texts (texts become text nodes); null and false are skipped.
export function h(tag, attrs = {}, ...children) {
    const el = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
        if (v === null || v === undefined || v === false) continue;
        if (k.startsWith('on') && typeof v === 'function') el.addEventListener(k.slice(2), v);
        else if (k === 'value') el.value = v;
        else if (k === 'checked') el.checked = !!v;
        else if (v === true) el.setAttribute(k, '');
        else el.setAttribute(k, String(v));
    }
    append(el, children);
    return el;
}

export function append(el, children) {
    for (const c of children.flat(Infinity)) {
        if (c === null || c === undefined || c === false) continue;
        el.append(c instanceof Node ? c : document.createTextNode(String(c)));
    }
    return el;
}

export function clear(el) {
    while (el.firstChild) el.removeChild(el.firstChild);
    return el;
}

let uid = 0;
// A labelled control: the label names the control for screen readers.
export function field(labelText, control, hint) {
    if (!control.id) control.id = 'f' + ++uid;
    const wrap = h('div', { class: 'field' }, h('label', { for: control.id }, labelText), control);
    if (hint) {
        const hid = control.id + '-hint';
        control.setAttribute('aria-describedby', hid);
        wrap.append(h('small', { id: hid, class: 'hint' }, hint));
    }
    return wrap;
}

export function input(name, value = '', attrs = {}) {
    return h('input', { name, value: value === null || value === undefined ? '' : String(value), ...attrs });
}

export function number(name, value, attrs = {}) {
    return input(name, value, { type: 'number', inputmode: 'numeric', ...attrs });
}

export function checkbox(name, checked, attrs = {}) {
    return h('input', { type: 'checkbox', name, checked: !!checked, ...attrs });
}

// select(name, [[value, text], ...], current). A current value that none of
// the options names is kept as an option of its own, so that saving the
// form never changes a setting the person did not touch.
export function select(name, options, current, attrs = {}) {
    const el = h('select', { name, ...attrs });
    let found = false;
    for (const [v, text] of options) {
        const o = h('option', { value: String(v) }, text);
        if (String(v) === String(current)) { o.selected = true; found = true; }
        el.append(o);
    }
    if (!found && current !== undefined && current !== null && current !== '' && options.length) {
        el.append(h('option', { value: String(current), selected: true }, `value ${current}`));
    }
    return el;
}

export function button(text, onclick, attrs = {}) {
    return h('button', { type: 'button', onclick, ...attrs }, text);
}

// table(['Head', ...], rows of cells) with a caption for screen readers.
export function table(caption, heads, rows, attrs = {}) {
    return h('div', { class: 'table-wrap' },
        h('table', attrs,
            h('caption', {}, caption),
            h('thead', {}, h('tr', {}, heads.map((t) => h('th', { scope: 'col' }, t)))),
            h('tbody', {}, rows.map((cells) => h('tr', {}, cells.map((c) => h('td', {}, c)))))));
}

// A status line that screen readers announce.
export function notice() {
    return h('p', { class: 'notice', role: 'status', 'aria-live': 'polite' });
}

export function say(el, text, kind = 'info') {
    el.textContent = text;
    el.dataset.kind = kind;
}

export function section(title, ...children) {
    return h('section', { class: 'card', 'aria-label': title }, h('h2', {}, title), ...children);
}

export function mib(n) {
    if (typeof n !== 'number') return String(n);
    if (n >= 1024 * 1024) return (n / 1024 / 1024).toFixed(1) + ' TiB';
    if (n >= 1024) return (n / 1024).toFixed(1) + ' GiB';
    return n + ' MiB';
}

// A modal question; resolves true when the person confirms.
export function confirmDialog(question, confirmText = 'Yes, go ahead') {
    return new Promise((resolve) => {
        const yes = button(confirmText, () => close(true), { class: 'danger', 'data-confirm': 'yes' });
        const no = button('Cancel', () => close(false), { 'data-confirm': 'no' });
        const msg = h('p', { id: 'confirm-text' }, question);
        const dlg = h('dialog', { 'aria-labelledby': 'confirm-text', class: 'confirm' }, msg, h('div', { class: 'row' }, no, yes));
        const close = (v) => { dlg.close(); dlg.remove(); resolve(v); };
        dlg.addEventListener('cancel', (e) => { e.preventDefault(); close(false); });
        document.body.append(dlg);
        dlg.showModal();
        no.focus();
    });
}

// Channel numbers shown to people count from 1; the recorder counts from 0.
export function channelName(ch) {
    return `Channel ${ch.id + 1}` + (ch.name ? ` — ${ch.name}` : '');
}
