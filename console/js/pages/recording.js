// Recording: the recording mode of each channel and a channel's weekly
// recording schedule.

import { getJson, expectOk, call, words, ApiError } from '../api.js';
import { h, section, table, field, select, button, notice, say } from '../dom.js';
import { channels } from '../common.js';
import { weekGrid, cellsFromRanges, CELLS, DAYS } from '../weekgrid.js';

export const title = 'Recording';

// What each mode and schedule type does is up to the recorder's core; the
// console names them by number.
const MODES = [[0, 'Mode 0'], [1, 'Mode 1'], [2, 'Mode 2']];
const KINDS = [[1, 'Type 1'], [2, 'Type 2'], [3, 'Type 3'], [4, 'Type 4']];
const SLOTS = 48;

function timeOf(cell) {
    const m = cell * 30;
    return String(Math.floor(m / 60)).padStart(2, '0') + ':' + String(m % 60).padStart(2, '0');
}

// A row of the grid as the recording schedule's plans (48 per day).
function plans(row) {
    const out = [];
    for (let c = 0; c < CELLS;) {
        if (!row[c]) { c++; continue; }
        let e = c;
        while (e < CELLS && row[e] === row[c]) e++;
        out.push([timeOf(c), timeOf(e), row[c]]);
        c = e;
    }
    while (out.length < SLOTS) out.push(['', '', 0]);
    return out;
}

export async function render(root) {
    const chans = await channels();
    const names = new Map(chans.map((c) => [c.id, c.name]));
    const modeStatus = notice();
    const modeCard = section('Recording mode', modeStatus);
    const schedStatus = notice();
    const chanSel = select('chnid', chans.map((c) => [c.id, `Channel ${c.id + 1}${c.name ? ' — ' + c.name : ''}`]), chans.length ? chans[0].id : 0, { id: 'recording-channel' });
    const schedBody = h('div', {});
    root.append(modeCard, section('Recording schedule', schedStatus, field('Channel', chanSel), schedBody));

    let modes = [];
    const loadModes = async () => {
        const d = await getJson('6042');
        modes = Array.isArray(d.records) ? d.records : [];
        const sels = modes.map((r) => select('mode', MODES, r.mode, { 'aria-label': `Recording mode of channel ${r.id + 1}` }));
        const save = button('Save recording modes', async () => {
            try {
                const records = modes.map((r, i) => ({ id: r.id, mode: Number(sels[i].value) }));
                const ans = (await call('6043', { json: { records } })).trim();
                if (ans !== 'OK') throw new ApiError(words(ans));
                modes = records;
                say(modeStatus, 'Recording modes saved.', 'ok');
            } catch (e) { say(modeStatus, e.message, 'error'); }
        }, { id: 'modes-save' });
        modeCard.replaceChildren(h('h2', {}, 'Recording mode'), modeStatus,
            table('Recording mode per channel', ['Channel', 'Name', 'Mode'], modes.map((r, i) => [String(r.id + 1), names.get(r.id) || '', sels[i]])),
            save);
    };

    const loadSchedule = async () => {
        const id = Number(chanSel.value);
        const d = await getJson('6040', { form: String(id) });
        const days = Array.isArray(d.schedule) ? d.schedule : [];
        const week = weekGrid({ label: `Recording schedule of channel ${id + 1}`, cells: cellsFromRanges(days.map((x) => (x && Array.isArray(x.plans) ? x.plans : []))), kinds: KINDS });
        const save = button('Save schedule', async () => {
            const cells = week.cells();
            const schedule = DAYS.map((_, i) => ({
                wholedayEnable: (days[i] && days[i].wholedayEnable) || 0,
                wholedayActionType: (days[i] && days[i].wholedayActionType) || 0,
                plans: plans(cells[i]),
            }));
            const mode = (modes.find((r) => r.id === id) || { mode: 0 }).mode;
            try {
                await expectOk('6041', { json: { schedule, cnt: 1, chnid: [id], recordplanmode: mode } });
                say(schedStatus, `Recording schedule of channel ${id + 1} saved.`, 'ok');
            } catch (e) { say(schedStatus, e.message, 'error'); }
        }, { id: 'recording-schedule-save' });
        schedBody.replaceChildren(week, save);
    };
    chanSel.addEventListener('change', () => loadSchedule().catch((e) => say(schedStatus, e.message, 'error')));
    await loadModes().catch((e) => say(modeStatus, e.message, 'error'));
    await loadSchedule().catch((e) => say(schedStatus, e.message, 'error'));
}
