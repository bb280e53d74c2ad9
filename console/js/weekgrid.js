// A weekly schedule on a grid: eight rows (the days of the week, then the
// holiday row) of 48 half-hour cells. The recorder keeps a schedule as up to
// 12 time ranges per row, each with an action type; the grid turns ranges
// into cells and back.

import { h, select, field } from './dom.js';

export const DAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Holiday'];
export const CELLS = 48;
export const RANGES = 12;

function cellOf(text) {
    const m = /^(\d{1,2}):(\d{2})/.exec(String(text || ''));
    if (!m) return null;
    const minutes = Number(m[1]) * 60 + Number(m[2]);
    if (minutes > 24 * 60) return null;
    return Math.round(minutes / 30);
}

function timeOf(cell) {
    const m = cell * 30;
    return String(Math.floor(m / 60)).padStart(2, '0') + ':' + String(m % 60).padStart(2, '0');
}

// rows: 8 arrays of {startTime, endTime, actionType} -> 8 arrays of 48 values.
export function cellsFromRanges(rows) {
    return DAYS.map((_, d) => {
        const cells = new Array(CELLS).fill(0);
        for (const slot of (Array.isArray(rows) && Array.isArray(rows[d]) ? rows[d] : [])) {
            const start = cellOf(slot && slot.startTime), end = cellOf(slot && slot.endTime);
            const type = Number(slot && slot.actionType) || 0;
            if (start === null || end === null || end <= start || type === 0) continue;
            for (let c = start; c < end; c++) cells[c] = type;
        }
        return cells;
    });
}

// 8 arrays of 48 values -> 8 arrays of 12 [start, end, type]; throws when a
// row needs more ranges than the recorder keeps.
export function rangesFromCells(cells) {
    return cells.map((row, d) => {
        const out = [];
        for (let c = 0; c < CELLS;) {
            if (!row[c]) { c++; continue; }
            let e = c;
            while (e < CELLS && row[e] === row[c]) e++;
            out.push([timeOf(c), timeOf(e), row[c]]);
            c = e;
        }
        if (out.length > RANGES) {
            throw new Error(`${DAYS[d]} has ${out.length} separate periods; the recorder keeps at most ${RANGES} a day.`);
        }
        while (out.length < RANGES) out.push(['', '', 0]);
        return out;
    });
}

// weekGrid({label, cells, kinds: [[value, name], ...]}): the element, with
// .cells() to read the grid back.
export function weekGrid({ label, cells, kinds }) {
    const state = cells.map((r) => r.slice());
    const names = new Map(kinds.map(([v, n]) => [Number(v), n]));
    const paint = select('paint', [[0, 'Clear'], ...kinds], kinds[0][0], { class: 'paint' });
    let focus = [0, 0];
    let dragging = null;

    const grid = h('div', { role: 'grid', 'aria-label': label, class: 'weekgrid' });
    const cellEls = [];
    const describe = (d, c) => `${DAYS[d]} ${timeOf(c)} to ${timeOf(c + 1)}: ${names.get(state[d][c]) || 'off'}`;
    const show = (d, c) => {
        const el = cellEls[d][c];
        el.dataset.v = String(state[d][c]);
        el.setAttribute('aria-label', describe(d, c));
        el.setAttribute('aria-selected', state[d][c] ? 'true' : 'false');
    };
    const set = (d, c, v) => { state[d][c] = v; show(d, c); };
    const move = (d, c) => {
        cellEls[focus[0]][focus[1]].tabIndex = -1;
        focus = [Math.max(0, Math.min(DAYS.length - 1, d)), Math.max(0, Math.min(CELLS - 1, c))];
        const el = cellEls[focus[0]][focus[1]];
        el.tabIndex = 0;
        el.focus();
    };

    const head = h('div', { role: 'row', class: 'wg-row wg-head' }, h('span', { role: 'columnheader', class: 'wg-day' }, 'Day'));
    for (let c = 0; c < CELLS; c += 2) {
        head.append(h('span', { role: 'columnheader', class: 'wg-hour', 'aria-label': timeOf(c) }, String(c / 2)));
    }
    grid.append(head);
    DAYS.forEach((day, d) => {
        const row = h('div', { role: 'row', class: 'wg-row' }, h('span', { role: 'rowheader', class: 'wg-day' }, day));
        cellEls.push([]);
        for (let c = 0; c < CELLS; c++) {
            const el = h('span', { role: 'gridcell', class: 'wg-cell', tabindex: d === 0 && c === 0 ? 0 : -1, 'data-day': d, 'data-cell': c });
            el.addEventListener('pointerdown', (e) => {
                e.preventDefault();
                const v = state[d][c] === Number(paint.value) ? 0 : Number(paint.value);
                dragging = v;
                set(d, c, v);
                move(d, c);
            });
            el.addEventListener('pointerenter', () => { if (dragging !== null) set(d, c, dragging); });
            el.addEventListener('keydown', (e) => {
                const k = e.key;
                if (k === 'ArrowRight') move(d, c + 1);
                else if (k === 'ArrowLeft') move(d, c - 1);
                else if (k === 'ArrowDown') move(d + 1, c);
                else if (k === 'ArrowUp') move(d - 1, c);
                else if (k === 'Home') move(d, 0);
                else if (k === 'End') move(d, CELLS - 1);
                else if (k === ' ' || k === 'Enter') set(d, c, state[d][c] === Number(paint.value) ? 0 : Number(paint.value));
                else return;
                e.preventDefault();
            });
            cellEls[d].push(el);
            row.append(el);
        }
        grid.append(row);
    });
    window.addEventListener('pointerup', () => { dragging = null; });
    state.forEach((r, d) => r.forEach((_, c) => show(d, c)));

    const legend = h('ul', { class: 'wg-legend' },
        kinds.map(([v, n]) => h('li', {}, h('span', { class: 'wg-swatch', 'data-v': String(v), 'aria-hidden': 'true' }), n)));
    const wrap = h('div', { class: 'weekgrid-wrap' },
        h('div', { class: 'row' }, field('Paint with', paint, 'Click or drag over cells; arrow keys move, Space sets a cell.'), legend),
        h('div', { class: 'wg-scroll' }, grid));
    wrap.cells = () => state.map((r) => r.slice());
    wrap.setCells = (cs) => { cs.forEach((r, d) => r.forEach((v, c) => set(d, c, v))); };
    return wrap;
}
