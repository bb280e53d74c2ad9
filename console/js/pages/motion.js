// Motion: per channel the switch, sensitivity and detection grid, the
// weekly arming schedule, and copying them to other channels.

import { getJson, expectOk, ApiError } from '../api.js';
import { h, section, field, number, select, checkbox, button, notice, say } from '../dom.js';
import { channels } from '../common.js';
import { weekGrid, cellsFromRanges, rangesFromCells } from '../weekgrid.js';

export const title = 'Motion';

const GRID_COLUMNS = 16;

// The detection grid travels as hex digits, four cells per digit.
export function cellsFromTable(text) {
    const cells = [];
    for (const ch of String(text || '')) {
        const v = parseInt(ch, 16);
        if (Number.isNaN(v)) break;
        for (let b = 3; b >= 0; b--) cells.push((v >> b) & 1);
    }
    return cells;
}
export function tableFromCells(cells) {
    let out = '';
    for (let i = 0; i + 4 <= cells.length; i += 4) out += ((cells[i] << 3) | (cells[i + 1] << 2) | (cells[i + 2] << 1) | cells[i + 3]).toString(16);
    return out;
}

function detectionGrid(text) {
    const cells = cellsFromTable(text);
    const rows = Math.ceil(cells.length / GRID_COLUMNS);
    const el = h('div', { class: 'motion-grid', role: 'group', 'aria-label': 'Detection grid: pressed cells detect motion' });
    const buttons = cells.map((v, i) => {
        const b = h('button', { type: 'button', 'aria-pressed': v ? 'true' : 'false',
            'aria-label': `Row ${Math.floor(i / GRID_COLUMNS) + 1}, column ${(i % GRID_COLUMNS) + 1}` });
        b.addEventListener('click', () => { cells[i] ^= 1; b.setAttribute('aria-pressed', cells[i] ? 'true' : 'false'); });
        return b;
    });
    el.append(...buttons);
    const all = (v) => () => { cells.fill(v); buttons.forEach((b) => b.setAttribute('aria-pressed', v ? 'true' : 'false')); };
    const wrap = h('div', {}, el, h('div', { class: 'row' },
        button('Detect everywhere', all(1), { class: 'secondary' }), button('Clear the grid', all(0), { class: 'secondary' })));
    wrap.text = () => tableFromCells(cells);
    wrap.rows = rows;
    return wrap;
}

export async function render(root) {
    const chans = await channels();
    if (!chans.length) throw new ApiError('The recorder lists no channels.');
    const chanSel = select('chnid', chans.map((c) => [c.id, `Channel ${c.id + 1}${c.name ? ' — ' + c.name : ''}`]), chans[0].id, { id: 'motion-channel' });
    const status = notice();
    const body = h('div', {});
    root.append(section('Channel', field('Channel', chanSel), status), body);

    const load = async (message) => {
        const id = Number(chanSel.value);
        body.replaceChildren(h('p', {}, 'Loading…'));
        delete root.dataset.loaded;
        const m = await getJson('6010', { json: { chnid: id } });
        const sched = await getJson('6153', { form: String(id) });
        if (!Array.isArray(sched)) throw new ApiError('The schedule could not be read.');

        const enable = select('enable', [[0, 'off'], [1, 'on']], m.enable, { id: 'motion-enable' });
        const sens = number('sensitivity', m.sensitivity, { min: 0, max: 100, id: 'motion-sensitivity' });
        const interval = number('interval', m.interval, { min: 0, id: 'motion-interval' });
        const grid = detectionGrid(m.motionTable);
        const saveSettings = button('Save motion settings', async () => {
            const s = Number(sens.value);
            if (!Number.isInteger(s) || s < 0) { say(status, 'The sensitivity is a whole number, 0 or more.', 'error'); sens.focus(); return; }
            try {
                await expectOk('6012', { json: {
                    camId: id, enable: Number(enable.value), sensitivity: s, triChannels: m.triChannels, triAlarms: m.triAlarms,
                    interval: Math.max(0, Number(interval.value) || 0), motionTable: grid.text(), enableQX: m.enableQX } });
                say(status, `Motion settings of channel ${id + 1} saved.`, 'ok');
            } catch (e) { say(status, e.message, 'error'); }
        }, { id: 'motion-save' });

        const week = weekGrid({ label: `Arming schedule of channel ${id + 1}`, cells: cellsFromRanges(sched), kinds: [[1, 'Armed']] });
        const saveSched = button('Save schedule', async () => {
            try {
                const schedule = rangesFromCells(week.cells());
                await expectOk('6152', { json: { camId: id, schedule } });
                say(status, `Schedule of channel ${id + 1} saved.`, 'ok');
            } catch (e) { say(status, e.message, 'error'); }
        }, { id: 'schedule-save' });

        const targets = chans.filter((c) => c.id !== id).map((c) => {
            const cb = checkbox('copy', false, { value: String(c.id) });
            return h('label', { class: 'check' }, cb, `Channel ${c.id + 1}`);
        });
        const copy = button('Copy to the chosen channels', async () => {
            const ids = targets.map((l) => l.querySelector('input')).filter((cb) => cb.checked).map((cb) => Number(cb.value));
            if (!ids.length) { say(status, 'Choose at least one channel to copy to.', 'error'); return; }
            try {
                await expectOk('6112', { json: { chnid: id, enableQX: m.enableQX, sensitivity: Number(sens.value), motionTable: grid.text(), copyChn: ids, copyCnt: ids.length } });
                say(status, `The saved motion settings and schedules of channel ${id + 1} were copied to channel ${ids.map((x) => x + 1).join(', ')}.`, 'ok');
            } catch (e) { say(status, e.message, 'error'); }
        });

        body.replaceChildren(
            section('Detection',
                h('div', { class: 'row' }, field('Motion detection', enable), field('Sensitivity', sens, 'Higher detects smaller movements.'),
                    field('Re-trigger interval, seconds', interval)),
                h('h3', { id: 'grid-title' }, 'Detection grid'), grid, saveSettings),
            section('Arming schedule', week, saveSched),
            section('Copy to other channels', h('p', {}, 'Copies the saved detection settings and every motion schedule of this channel.'),
                h('fieldset', {}, h('legend', {}, 'Channels'), h('div', { class: 'channels' }, targets)), copy));
        root.dataset.loaded = String(id);
        if (message) say(status, message, 'ok');
    };
    chanSel.addEventListener('change', () => load().catch((e) => say(status, e.message, 'error')));
    await load();
}
