// System: log search and download, configuration export and import,
// firmware upgrade, restart and default settings.

import { getJson, call, expectOk, download, upload, words, ApiError } from '../api.js';
import { h, section, table, field, input, select, checkbox, button, notice, say, confirmDialog } from '../dom.js';

export const title = 'System';

const PAGE_SIZE = 100;

function localInput(date) {
    const p = (n) => String(n).padStart(2, '0');
    return `${date.getFullYear()}-${p(date.getMonth() + 1)}-${p(date.getDate())}T${p(date.getHours())}:${p(date.getMinutes())}`;
}
// "2025-03-01T08:00" -> "2025-03-01 08:00:00" (or with the T kept).
function recorderTime(value, sep) {
    const v = value.length === 16 ? value + ':00' : value;
    return v.replace('T', sep);
}

async function logs(card, status) {
    const cat = await getJson('1015', { json: { lan: 'en' } });
    const mains = Array.isArray(cat.mainType) ? cat.mainType : [];
    const subs = Array.isArray(cat.subType) ? cat.subType : [];
    const main = select('mainType', mains.map((m) => [m.key, m.name]), 1, { id: 'log-main' });
    const sub = select('subType', [], 10, { id: 'log-sub' });
    const fillSubs = () => {
        const i = mains.findIndex((m) => String(m.key) === main.value);
        sub.replaceChildren(...(Array.isArray(subs[i]) ? subs[i] : [{ key: 10, name: 'All' }]).map((s) => h('option', { value: String(s.key) }, s.name)));
    };
    main.addEventListener('change', fillSubs);
    fillSubs();
    const now = new Date();
    const from = input('startTime', localInput(new Date(now.getTime() - 7 * 86400000)), { type: 'datetime-local', id: 'log-from' });
    const to = input('endTime', localInput(now), { type: 'datetime-local', id: 'log-to' });
    const results = h('div', { id: 'log-results', 'aria-live': 'polite' });
    let page = 1;

    const query = () => {
        if (!from.value || !to.value) throw new ApiError('Choose the start and the end of the period.');
        if (from.value > to.value) throw new ApiError('The start of the period is after its end.');
        return { language: 'en', mainType: Number(main.value), subTypeArr: [Number(sub.value)] };
    };
    const search = async (n) => {
        try {
            const q = { ...query(), startTime: recorderTime(from.value, ' '), endTime: recorderTime(to.value, ' '),
                curPageNum: n, chnMask: '1'.repeat(64), searchNoChn: 1 };
            say(status, 'Searching…', 'busy');
            const text = await call('1002', { json: q });
            if (text.trim() === 'ERROR') { results.replaceChildren(h('p', {}, 'Nothing found.')); say(status, ''); return; }
            let ans;
            try { ans = JSON.parse(text); } catch (e) { throw new ApiError(words(text)); }
            if (!ans || !Array.isArray(ans.log)) throw new ApiError(words(text));
            page = n;
            const pages = Math.max(1, Math.ceil(ans.count / PAGE_SIZE));
            const prev = button('Previous page', () => search(page - 1), { class: 'secondary', disabled: page <= 1 });
            const next = button('Next page', () => search(page + 1), { class: 'secondary', disabled: page >= pages, id: 'log-next' });
            results.replaceChildren(
                h('p', { id: 'log-count' }, `${ans.count} entries; page ${page} of ${pages}.`),
                ans.log.length ? table('Log entries', ['Time', 'Kind', 'Event', 'User', 'From', 'Channel or disk', 'Details'],
                    ans.log.map((e) => [e.ptc, e.mainType, e.subType, e.user, e.ip, e.chanNo ? (e.disk ? 'disk ' : 'channel ') + e.chanNo : '', e.detail]), { id: 'log-table' })
                    : h('p', {}, 'Nothing found.'),
                h('div', { class: 'row' }, prev, next));
            say(status, '');
        } catch (e) { say(status, e.message, 'error'); }
    };
    const searchBtn = button('Search', () => search(1), { id: 'log-search' });
    const downloadBtn = button('Download as CSV', async () => {
        try {
            const q = { ...query(), startTime: recorderTime(from.value, 'T'), endTime: recorderTime(to.value, 'T'),
                curPageNum: 1, ch: (2n ** 64n - 1n).toString(), na: 1 };
            say(status, 'Preparing the log file…', 'busy');
            const f = await download('1003', { json: q });
            say(status, `Saved ${f.name}.`, 'ok');
        } catch (e) { say(status, e.message, 'error'); }
    }, { class: 'secondary', id: 'log-download' });
    card.replaceChildren(h('h2', {}, 'Log'), status,
        h('form', { onsubmit: (e) => { e.preventDefault(); search(1); } },
            h('div', { class: 'row' }, field('Kind', main), field('Event', sub), field('From', from), field('To', to)),
            h('div', { class: 'row' }, searchBtn, downloadBtn)),
        results);
}

function configuration(card, status) {
    const exportBtn = button('Export the configuration', async () => {
        try {
            say(status, 'Exporting…', 'busy');
            const ans = (await call('1007')).trim();
            if (!ans.startsWith('OK')) throw new ApiError(words(ans));
            const f = await download('1013');
            say(status, `Saved ${f.name} (${f.size} bytes).`, 'ok');
        } catch (e) { say(status, e.message, 'error'); }
    }, { id: 'config-export' });
    const file = h('input', { type: 'file', name: 'file', id: 'config-file' });
    const importBtn = button('Import', async () => {
        if (!file.files.length) { say(status, 'Choose a configuration file first.', 'error'); file.focus(); return; }
        if (!await confirmDialog(`Import the settings of ${file.files[0].name}? They replace the current ones.`, 'Import')) return;
        try {
            say(status, 'Importing…', 'busy');
            const ans = (await upload('1008', file.files[0], '', () => {})).trim();
            if (ans !== 'OK') throw new ApiError(words(ans));
            say(status, 'The configuration was imported.', 'ok');
        } catch (e) { say(status, e.message, 'error'); }
    }, { id: 'config-import' });
    card.replaceChildren(h('h2', {}, 'Configuration'), status,
        h('div', { class: 'row' }, exportBtn),
        h('div', { class: 'row' }, field('Configuration file to import', file), importBtn));
}

function firmware(card, status) {
    const file = h('input', { type: 'file', name: 'file', id: 'firmware-file' });
    const reset = checkbox('reset', false);
    const bar = h('progress', { max: 100, value: 0, id: 'firmware-progress' });
    const barField = field('Upload progress', bar);
    barField.hidden = true;
    const go = button('Upgrade', async () => {
        if (!file.files.length) { say(status, 'Choose a firmware image first.', 'error'); file.focus(); return; }
        if (!await confirmDialog(`Upgrade the recorder with ${file.files[0].name}? It restarts afterwards.`, 'Upgrade')) return;
        barField.hidden = false;
        try {
            say(status, 'Uploading the image…', 'busy');
            const ans = (await upload('1010', file.files[0], reset.checked ? 'reset' : '', (f) => {
                bar.value = Math.round(f * 100);
                bar.textContent = `${bar.value} %`;
            })).trim();
            if (ans === 'OK') say(status, 'The recorder took the image and is restarting.', 'ok');
            else if (ans === '0') throw new ApiError('The recorder did not start the upgrade in time.');
            else throw new ApiError(/^-?\d+$/.test(ans) ? `The recorder refused the image (code ${ans}).` : words(ans));
        } catch (e) { say(status, e.message, 'error'); }
    }, { id: 'firmware-upgrade' });
    card.replaceChildren(h('h2', {}, 'Firmware'), status,
        h('div', { class: 'row' }, field('Firmware image', file), h('label', { class: 'check' }, reset, 'Restore default settings after the upgrade')),
        barField, go);
}

function power(card, status) {
    const restart = button('Restart the recorder', async () => {
        if (!await confirmDialog('Restart the recorder now? Recording stops until it is back.', 'Restart')) return;
        try {
            await expectOk('1004');
            say(status, 'The recorder is restarting.', 'ok');
        } catch (e) { say(status, e.message, 'error'); }
    }, { class: 'danger', id: 'restart' });
    const keepIp = checkbox('keepIp', true);
    const keepUser = checkbox('keepUser', true);
    const defaults = button('Restore default settings', async () => {
        if (!await confirmDialog('Restore the default settings and restart the recorder?', 'Restore')) return;
        try {
            await expectOk('1006', { json: { keepIp: keepIp.checked ? 1 : 0, keepUser: keepUser.checked ? 1 : 0 } });
            say(status, 'The recorder restores its default settings and restarts.', 'ok');
        } catch (e) { say(status, e.message, 'error'); }
    }, { class: 'danger', id: 'defaults' });
    card.replaceChildren(h('h2', {}, 'Restart and defaults'), status,
        h('div', { class: 'row' }, restart),
        h('fieldset', {}, h('legend', {}, 'Default settings'),
            h('div', { class: 'row' }, h('label', { class: 'check' }, keepIp, 'Keep the network settings'), h('label', { class: 'check' }, keepUser, 'Keep the user accounts')),
            defaults));
}

export async function render(root) {
    const make = (t) => { const s = notice(); const c = section(t, s); root.append(c); return [c, s]; };
    const [logCard, logStatus] = make('Log');
    const [cfgCard, cfgStatus] = make('Configuration');
    const [fwCard, fwStatus] = make('Firmware');
    const [pwCard, pwStatus] = make('Restart and defaults');
    configuration(cfgCard, cfgStatus);
    firmware(fwCard, fwStatus);
    power(pwCard, pwStatus);
    await logs(logCard, logStatus).catch((e) => say(logStatus, e.message, 'error'));
}
