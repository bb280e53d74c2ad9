// Storage: disks and their properties, formatting with its progress, and
// network disks (NFS and SMB/CIFS shares).

import { getJson, expectOk, call, words, ApiError } from '../api.js';
import { h, section, table, field, input, number, select, button, notice, say, confirmDialog, mib } from '../dom.js';
import { diskType, diskState } from './overview.js';

export const title = 'Storage';

const isNetwork = (d) => d.hddType === 3 || d.hddType === 10;
const PROPERTIES = [[0, 'read-write'], [1, 'read-only']];
const TICK_MS = 1000;

// Formats one slot: the format request runs until the disk is done, and
// meanwhile the progress is polled and shown.
async function format(slot, bar, status) {
    bar.hidden = false;
    bar.closest('.field').hidden = false;
    bar.value = 0;
    say(status, `Formatting disk ${slot}…`, 'busy');
    let polling = true;
    const poll = async () => {
        while (polling) {
            try {
                await call('6103', { query: String(slot) });
                const st = await getJson('6227');
                if (polling && st.port === slot && typeof st.percent === 'number') {
                    bar.value = Math.min(100, st.percent);
                    bar.textContent = `${bar.value} %`;
                }
            } catch (e) { /* the next tick tries again */ }
            await new Promise((r) => setTimeout(r, TICK_MS));
        }
    };
    const poller = poll();
    try {
        const ans = (await call('6102', { form: String(slot) })).trim();
        if (ans !== 'OK') throw new ApiError(words(ans));
        polling = false;
        await poller;
        const st = await getJson('6227').catch(() => null);
        bar.value = st && st.port === slot ? st.percent : 100;
        bar.textContent = `${bar.value} %`;
        say(status, `Disk ${slot} is formatted.`, 'ok');
    } catch (e) {
        polling = false;
        say(status, `Disk ${slot}: ${e.message}`, 'error');
    }
}

function networkForm(disk, slots, onSaved, status) {
    const d = disk || { hddType: 3 };
    const slot = disk ? null : select('port', slots.map((s) => [s, `Slot ${s}`]), slots[0]);
    const kind = select('type', [[3, 'NFS'], [10, 'SMB/CIFS']], d.hddType);
    const name = input('vendor', d.vendorName || 'NAS', { maxlength: 63 });
    const addr = input('address', d.address || '', { maxlength: 63, required: true, inputmode: 'url' });
    const dir = input('directory', d.directory || '', { maxlength: 127, required: true });
    const user = input('userName', decodeURIComponent(d.userName || ''), { maxlength: 32, autocomplete: 'off' });
    const pw = input('password', decodeURIComponent(d.password || ''), { type: 'password', maxlength: 32, autocomplete: 'off' });
    const shares = h('ul', { class: 'shares', 'aria-label': 'Shares on the server' });
    const port = () => (disk ? disk.portId : Number(slot.value));
    const browse = button('List shares', async () => {
        if (!addr.value.trim()) { say(status, 'Enter the server address first.', 'error'); addr.focus(); return; }
        say(status, 'Asking the server for its shares…', 'busy');
        try {
            const ans = await getJson('6202', { json: { port: port(), serverAddr: addr.value.trim() } });
            const list = Array.isArray(ans.NAS) ? ans.NAS : [];
            shares.replaceChildren(...list.map((s) => h('li', {}, button(s.filePath, () => { dir.value = s.filePath; dir.focus(); },
                { class: 'secondary', 'aria-label': `Use ${s.filePath}` }))));
            say(status, list.length ? 'Choose a share or type its path.' : 'The server offers no shares.', list.length ? 'ok' : 'error');
        } catch (e) { say(status, e.message, 'error'); }
    }, { class: 'secondary' });
    const save = button(disk ? 'Save network disk' : 'Add network disk', async () => {
        if (!addr.value.trim() || !dir.value.trim()) { say(status, 'Enter the server address and the share path.', 'error'); return; }
        // User name and password travel percent-encoded; the recorder decodes them.
        const vals = { vendor: name.value, address: addr.value.trim(), directory: dir.value.trim(),
            userName: encodeURIComponent(user.value), password: encodeURIComponent(pw.value) };
        try {
            say(status, 'Saving…', 'busy');
            let ans;
            if (disk) {
                ans = await getJson('6203', { json: { port: port(), type: Number(kind.value), ...vals } });
            } else {
                const arrays = Object.fromEntries(Object.entries(vals).map(([k, v]) => [k, [v]]));
                ans = await getJson('6201', { json: { num: 1, type: Number(kind.value), port: [port()], ...arrays } });
            }
            if (ans.status !== 0 || ans.res !== 0) throw new ApiError(`The recorder could not use the share (code ${ans.res}).`);
            await onSaved(`Network disk in slot ${port()} saved.`);
        } catch (e) { say(status, e.message, 'error'); }
    });
    return h('form', { onsubmit: (e) => { e.preventDefault(); save.click(); } },
        h('div', { class: 'row' }, slot ? field('Slot', slot) : null, field('Kind', kind), field('Name', name)),
        h('div', { class: 'row' }, field('Server address', addr), browse),
        shares,
        h('div', { class: 'row' }, field('Share path', dir), field('User name', user), field('Password', pw)),
        h('div', { class: 'row' }, save));
}

export async function render(root) {
    const status = notice();
    const disksCard = section('Disks', status);
    const netCard = section('Network disks');
    const netStatus = notice();
    root.append(disksCard, netCard);

    const load = async (message, where = status) => {
        const d = await getJson('6100');
        const list = Array.isArray(d.HDD) ? d.HDD : [];
        const bar = h('progress', { max: 100, value: 0, id: 'format-progress', 'aria-label': 'Format progress' });
        bar.hidden = true;
        const rows = list.map((x) => {
            const prop = select('property', PROPERTIES, x.property, { 'aria-label': `Property of disk ${x.portId}` });
            const group = number('group', x.group, { min: 0, max: 15, 'aria-label': `Group of disk ${x.portId}`, class: 'narrow' });
            const saveBtn = button('Save', async () => {
                try {
                    await expectOk('6101', { json: { portId: x.portId, property: Number(prop.value), group: Number(group.value) } });
                    say(status, `Disk ${x.portId} saved.`, 'ok');
                } catch (e) { say(status, e.message, 'error'); }
            }, { class: 'secondary', 'aria-label': `Save disk ${x.portId}` });
            const fmt = isNetwork(x) || x.state === 2 ? null : button('Format', async () => {
                if (!await confirmDialog(`Format disk ${x.portId} (${x.vendorName})? Every recording on it is lost.`, 'Format')) return;
                await format(x.portId, bar, status);
            }, { class: 'danger', 'aria-label': `Format disk ${x.portId}`, 'data-format': x.portId });
            return [String(x.portId), x.vendorName, diskType(x.hddType), mib(x.totalSize), mib(x.freeSize), diskState(x),
                h('div', { class: 'row' }, prop), h('div', { class: 'row' }, group), h('div', { class: 'row' }, saveBtn, fmt)];
        });
        disksCard.replaceChildren(h('h2', {}, 'Disks'), status,
            list.length ? table('Disks', ['Slot', 'Name', 'Kind', 'Size', 'Free', 'State', 'Property', 'Group', 'Actions'], rows, { id: 'storage-disks' })
                : h('p', {}, 'No disks.'),
            field('Format progress', bar));
        bar.closest('.field').hidden = true;

        const nets = list.filter(isNetwork);
        // Slots of disks and of the members of RAID arrays are taken.
        const used = new Set(list.map((x) => x.portId));
        for (const x of list) {
            for (let b = 1; b < 32; b++) if ((x.raid_sata_port >>> b) & 1) used.add(b);
        }
        const free = Array.from({ length: 36 }, (_, i) => i + 1).filter((s) => !used.has(s));
        const netRows = nets.map((x) => [String(x.portId), x.hddType === 10 ? 'SMB/CIFS' : 'NFS', `${x.address}:${x.directory}`, diskState(x),
            h('div', { class: 'row' },
                button('Edit', () => { editCard.replaceChildren(h('h3', {}, `Edit network disk ${x.portId}`), networkForm(x, free, reload, netStatus)); },
                    { class: 'secondary', 'aria-label': `Edit network disk ${x.portId}` }),
                button('Delete', async () => {
                    if (!await confirmDialog(`Remove the network disk in slot ${x.portId}?`, 'Remove')) return;
                    try {
                        await expectOk('6200', { json: { num: 1, port: [x.portId] } });
                        await reload(`Network disk ${x.portId} removed.`);
                    } catch (e) { say(netStatus, e.message, 'error'); }
                }, { class: 'danger', 'aria-label': `Delete network disk ${x.portId}` }))]);
        const editCard = h('div', {}, h('h3', {}, 'Add a network disk'), free.length ? networkForm(null, free, reload, netStatus) : h('p', {}, 'Every slot is taken.'));
        netCard.replaceChildren(h('h2', {}, 'Network disks'), netStatus,
            nets.length ? table('Network disks', ['Slot', 'Kind', 'Share', 'State', 'Actions'], netRows) : h('p', {}, 'No network disks.'),
            editCard);
        if (message) say(where, message, 'ok');
    };
    const reload = (message) => load(message, netStatus);
    await load();
}
